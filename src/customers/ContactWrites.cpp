/*
 * Describes a customer save for the write road: its key, its mode, how to send it and how to look
 * the customer up afterwards. Sending goes by the mode of the attempt, not by the isNew flag it
 * started from, so one description serves both a create and an update. A create first settles the
 * customer's number.
 */
#include "customers/ContactWrites.h"

#include "backoffice/StateController.h"
#include "backoffice/WriteOutcome.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/Contact.h"
#include "records/GenericResponses.h"

namespace {

using Found = WriteRoad::Found;

// Creates the customer under its number: the one it holds, else the store's next one.
void createWithNumber(const std::shared_ptr<Contact>& contact, WriteRoad::Completion sent)
{
    // The number obtained below is stored on the shared record, so a repeated create takes this
    // branch.
    if (contact->NumericId) {
        StateController::shared().createContact(contact, std::move(sent));
        return;
    }
    StateController::shared().getNextContactProgressive([contact, sent = std::move(sent)](std::shared_ptr<DefaultResponse> reply) {
        if (reply && reply->resultCode) {
            contact->NumericId = reply->resultCode;
        } else if (reply && reply->resultMessage) {
            // The store gives no number and says why: nothing is written.
            sent(WriteOutcome::unsent({*reply->resultMessage}));
            return;
        }
        // No number to be had: the customer is created without one.
        StateController::shared().createContact(contact, sent);
    });
}

}

namespace contactwrites {

QString key(const Contact& contact)
{
    // Ids that parse as a UUID are keyed by value, so upper and lower case spellings meet in one
    // key; other text is used as it stands.
    const QUuid id = QUuid::fromString(contact.ContactId);
    return id.isNull() ? WriteRoad::key(QStringLiteral("Contact"), contact.ContactId)
                       : WriteRoad::key(QStringLiteral("Contact"), id);
}

bool mayBeFiled(const Contact& contact)
{
    return !WriteRoad::shared().sendDays(key(contact)).isEmpty();
}

WriteRoad::Write save(std::shared_ptr<Contact> contact, bool isNew, ViewController* screen)
{
    WriteRoad::Write write;
    write.key = key(*contact);
    write.mode = isNew ? WriteRoad::Mode::Create : WriteRoad::Mode::Update;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("ContactNotSaved")).arg(contact->fullName().trimmed());
    // The lambda shares the record, so it sends the values held at that moment.
    write.send = [contact](const WriteRoad::Attempt& attempt, WriteRoad::Completion sent) {
        if (attempt.mode == WriteRoad::Mode::Create)
            createWithNumber(contact, std::move(sent));
        else
            StateController::shared().updateContact(contact, std::move(sent));
    };
    write.lookUp = [id = contact->ContactId](const QList<QDate>&, std::function<void(Found)> found) {
        StateController::shared().findContact(id, [found](std::optional<bool> kept) {
            // No answer gives Unknown, true gives Present and false gives Absent.
            found({.state = !kept ? Found::State::Unknown : *kept ? Found::State::Present : Found::State::Absent,
                   .id = {}, .message = {}});
        });
    };
    return write;
}

}
