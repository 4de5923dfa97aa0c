#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class MessageComposer;
class QWidget;

// What the composer hands to the device's text messages.
struct TextMessage
{
    QStringList recipients;
    QString body;
};

// The device's text messages. A desktop sends none (DesktopMessageClient); tests put a recorder
// in its place with MessageClient::setCurrent().
class MessageClient
{
public:
    enum class Result { Cancelled, Sent, Failed };
    virtual ~MessageClient() = default;
    virtual bool canSendText() const = 0;
    virtual Result send(const TextMessage& message) = 0;

    // The client in use: the desktop's unless one was set.
    static MessageClient& current();
    // Replaces the client in use; null returns to the desktop's.
    static void setCurrent(std::unique_ptr<MessageClient> client);
};

// A desktop has no text messages: it cannot send, and a message handed to it fails.
class DesktopMessageClient : public MessageClient
{
public:
    bool canSendText() const override { return false; }
    Result send(const TextMessage&) override { return Result::Failed; }
};

// Told when the user has finished with a composer; it then dismisses the composer.
class MessageComposeDelegate
{
public:
    virtual ~MessageComposeDelegate() = default;
    virtual void messageComposeViewController(MessageComposer* composer, MessageClient::Result result) = 0;
};

// The text-message composer: filled by its owner, then presented from a widget of the window.
// Presenting hands the message to MessageClient::current(); the delegate is told the outcome on
// the next pass of the event loop (and dismisses the composer, which then deletes itself). A
// composer presented without a delegate, or whose delegate has gone, dismisses itself.
class MessageComposer : public QObject
{
    Q_OBJECT
public:
    explicit MessageComposer(QObject* parent = nullptr);

    static bool canSendText();

    void setMessageComposeDelegate(MessageComposeDelegate* delegate);
    void setRecipients(const QStringList& recipients) { message_.recipients = recipients; }
    void setBody(const QString& body) { message_.body = body; }
    const TextMessage& message() const { return message_; }

    bool isPresented() const { return presented_; }
    void present(QWidget* from);
    void dismiss();

private:
    TextMessage message_;
    MessageComposeDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool presented_ = false;
};
