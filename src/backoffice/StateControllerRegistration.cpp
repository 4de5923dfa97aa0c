// New-store registration: the request of the registration screen.
#include "backoffice/BackOfficeCompletions.h"
#include "backoffice/RegistrationOperations.h"
#include "backoffice/StateController.h"
#include "records/StoreSetupRecords.h"

void StateController::registerNewUser(const QString& name, const QString& vatCode, const QString& city,
                                      const QString& email, const QString& phone, const QString& password,
                                      std::function<void(WriteOutcome)> completion)
{
    // Every typed text is an OData literal: quotes doubled, and encoded as a query component
    // so that "&", "=", "+" and "#" stay inside their parameter. The address carries the
    // password: it is never written to the console (the request templates log only the
    // operation's name).
    UrlText url = address(operations::registerNewUser);
    url.fixed(u"?Name='")
        .literal(name)
        .fixed(u"'&VatCode='")
        .literal(vatCode)
        .fixed(u"'&City='")
        .literal(city)
        .fixed(u"'&Email='")
        .literal(email)
        .fixed(u"'&Tel='")
        .literal(phone)
        .fixed(u"'&Password='")
        .literal(password)
        .fixed(u"'&WsDataSource='")
        .literal(odataRootUrl())
        .fixed(u"'");
    sendQuery(operations::registerNewUser, url, [completion = std::move(completion)](StateController&, const HttpResponse& reply) {
        WriteOutcome outcome = writeoutcome::read(reply, WriteSuccess::statusOnly());
        // The store refuses a user name (the e-mail address) already registered by answering
        // without the new user's id, its reason in the message.
        const auto answer = outcome.isDone() ? decodeRecord<StoreInformationResponse>(outcome.body) : nullptr;
        if (outcome.isDone() && (!answer || !answer->userId || answer->userId->isNull())) {
            QStringList reasons;
            if (answer && answer->responseMessage && !answer->responseMessage->trimmed().isEmpty())
                reasons << answer->responseMessage->trimmed();
            // A refusal in the common form ("ResultMessage", "ErrorMessage") says why too.
            for (const QString& reason : writeoutcome::messagesOf(outcome.body)) {
                if (!reasons.contains(reason))
                    reasons << reason;
            }
            outcome = WriteOutcome::refused(reasons, outcome.status);
        }
        completion(outcome);
    });
}
