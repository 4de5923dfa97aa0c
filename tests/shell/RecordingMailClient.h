#pragma once
#include "platform/MailComposer.h"

#include <QList>

// Stands in for the user's mail client: keeps every message handed over, starts nothing.
class RecordingMailClient : public MailClient
{
public:
    bool available = true;
    bool accepts = true;
    QList<MailMessage> sent;

    bool canSendMail() const override { return available; }
    bool send(const MailMessage& message, QString* error) override
    {
        sent.append(message);
        if (!accepts && error)
            *error = QStringLiteral("refused");
        return accepts;
    }

    // Installs a fresh recorder as the current client and returns it.
    static RecordingMailClient& install()
    {
        auto client = std::make_unique<RecordingMailClient>();
        RecordingMailClient& recorder = *client;
        MailClient::setCurrent(std::move(client));
        return recorder;
    }
};
