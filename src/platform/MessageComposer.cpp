/*
 * Presents a text message once: present() passes it to the current client straight away and
 * delivers the result through a zero timer. Message and delegate should be set beforehand.
 */
#include "platform/MessageComposer.h"

#include <QTimer>
#include <QWidget>

namespace {

std::unique_ptr<MessageClient>& installedMessageClient()
{
    static std::unique_ptr<MessageClient> client;
    return client;
}

}

MessageClient& MessageClient::current()
{
    auto& client = installedMessageClient();
    if (!client)
        client = std::make_unique<DesktopMessageClient>();
    return *client;
}

void MessageClient::setCurrent(std::unique_ptr<MessageClient> client)
{
    installedMessageClient() = std::move(client);
}

MessageComposer::MessageComposer(QObject* parent) : QObject(parent)
{
}

bool MessageComposer::canSendText()
{
    return MessageClient::current().canSendText();
}

void MessageComposer::setMessageComposeDelegate(MessageComposeDelegate* delegate)
{
    delegate_ = delegate;
    // Null when the delegate is not a QObject; such a delegate must outlive the callback, as its
    // deletion goes unnoticed.
    delegateObject_ = dynamic_cast<QObject*>(delegate);
}

void MessageComposer::present(QWidget* from)
{
    if (presented_)
        return;
    presented_ = true;
    if (from)
        setParent(from);
    // Lets the callback tell a tracked delegate that has since been deleted from one that was
    // never tracked.
    const bool weakDelegate = delegateObject_ != nullptr;
    const MessageClient::Result result = MessageClient::current().send(message_);
    QTimer::singleShot(0, this, [this, result, weakDelegate] {
        if (delegate_ && (!weakDelegate || delegateObject_))
            delegate_->messageComposeViewController(this, result);
        else
            dismiss();
    });
}

void MessageComposer::dismiss()
{
    deleteLater();
}
