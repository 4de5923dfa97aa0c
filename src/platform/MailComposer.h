#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class MailComposer;
class QWidget;

// One attachment of an outgoing message.
struct MailAttachmentData
{
    QByteArray data;
    QString mimeType;
    QString fileName;
};

// What the composer hands to the mail client.
struct MailMessage
{
    QStringList recipients;
    QString subject;
    QString body;
    bool isHtml = false;
    QList<MailAttachmentData> attachments;
};

// The user's mail client. The desktop one hands the message over (see DesktopMailClient); tests
// put a recorder in its place with MailClient::setCurrent() so that no real client is started.
class MailClient
{
public:
    virtual ~MailClient() = default;
    // False when the device has no mail client configured.
    virtual bool canSendMail() const = 0;
    // Hands `message` to the client; false (with a reason in `error`) when it could not.
    virtual bool send(const MailMessage& message, QString* error) = 0;

    // The client in use: the desktop's unless one was set.
    static MailClient& current();
    // Replaces the client in use; null returns to the desktop's.
    static void setCurrent(std::unique_ptr<MailClient> client);
};

// Hands a message to the desktop's mail client: a mailto: link for plain text without
// attachments, otherwise an RFC 5322 message file (written in a private temporary folder) that
// the desktop opens with the client. The message is left for the user to review and send.
class DesktopMailClient : public MailClient
{
public:
    bool canSendMail() const override;
    bool send(const MailMessage& message, QString* error) override;

    // The mailto: link for `message` (its attachments and HTML kind are not carried).
    static QByteArray mailtoLink(const MailMessage& message);
    // The message as an RFC 5322 / MIME document, CR LF line ends; `boundary` separates the parts.
    static QByteArray messageFile(const MailMessage& message, const QByteArray& boundary);
    // Writes the message file in a new folder only the user can read (0700, file 0600) under
    // `tempRoot` (the system's temporary folder when empty); returns its path, empty on failure.
    static QString writeMessageFile(const MailMessage& message, const QString& tempRoot = {},
                                    QString* error = nullptr);
};

// Told when the user has finished with a composer; it then dismisses the composer.
class MailComposeDelegate
{
public:
    enum class Result { Cancelled, Saved, Sent, Failed };
    virtual ~MailComposeDelegate() = default;
    virtual void mailComposeController(MailComposer* composer, Result result, const QString& error) = 0;
};

// The mail composer: filled by its owner, then presented from a widget of the window. Presenting
// hands the message to MailClient::current(); the delegate is told the outcome on the next pass
// of the event loop and dismisses the composer, which then deletes itself. A composer presented
// without a delegate dismisses itself.
class MailComposer : public QObject
{
    Q_OBJECT
public:
    explicit MailComposer(QObject* parent = nullptr);

    static bool canSendMail();

    void setMailComposeDelegate(MailComposeDelegate* delegate) { delegate_ = delegate; }
    MailComposeDelegate* mailComposeDelegate() const { return delegate_; }
    // The screen that stands as the composer's navigation delegate (kept weakly).
    void setNavigationDelegate(QObject* delegate) { navigationDelegate_ = delegate; }
    QObject* navigationDelegate() const { return navigationDelegate_; }

    void setToRecipients(const QStringList& recipients) { message_.recipients = recipients; }
    void setSubject(const QString& subject) { message_.subject = subject; }
    void setMessageBody(const QString& body, bool isHtml);
    void addAttachmentData(const QByteArray& data, const QString& mimeType, const QString& fileName);
    const MailMessage& message() const { return message_; }

    bool isPresented() const { return presented_; }
    // Hands the message over; `from` adopts the composer until it is dismissed.
    void present(QWidget* from);
    void dismiss();

private:
    MailMessage message_;
    MailComposeDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    QPointer<QObject> navigationDelegate_;
    bool presented_ = false;
};
