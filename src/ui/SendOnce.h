#pragma once
// The writes of what the back office keeps nothing of to look up: a mail, an SMS, a consent
// signature, a store's registration. They go on the write road (one in flight, the outcome read
// the one way, a failure after the screen left told by a notice), but once an answer to one was
// lost it may have been carried out, and nothing can tell: it is sent again only when the staff
// say so. A refusal is the back office's word that it was not: it may be sent again at once.

#include "backoffice/WriteRoad.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class EmailRequest;
class ViewController;

namespace sendonce {

struct Write
{
    // The write: its key, its send, its screen and the title of the notice of a refusal after
    // its screen left. Its look-up is never used.
    WriteRoad::Write write;
    // Asked before a send that follows a lost answer ("The e-mail may have been sent already.
    // Send it again?"), and the title of the answer that sends it again.
    QString question;
    QString sendAgainTitle;
    // The notice of a lost answer that comes after the screen left ("No answer came from the
    // back office: the email may have been sent.").
    QString lostNotice;
    // Where the question shows, when not on the write's screen (a screen pushed over it).
    QPointer<ViewController> askFrom;
};

// Sends it: at once the first time and after a refusal; after a lost answer, only once the
// staff have answered the question with `sendAgainTitle` (`declined` runs when they chose
// not to). `completion` gets the outcome of a send that went. False, and nothing done, while
// it is out or its question is open.
bool send(Write write, WriteRoad::Completion completion, std::function<void()> declined = {});

// The staff have chosen to send it again (the telling of its lost answer offered it): sent
// without asking. False while it is out.
bool sendAgain(Write write, WriteRoad::Completion completion);

// Whether an answer to it was lost since it was last carried out or refused.
bool mayHaveGone(const QString& key);

// A mail the back office sends (StateController::sendEmail) as such a write, its key
// "Email/" and `ownKeys` (what the mail is of: its kind and its document).
Write mail(const QString& ownKeys, std::shared_ptr<EmailRequest> request, ViewController* screen);

// Tells a lost answer on `screen`: `message`, with `sendAgainTitle` (the staff's choice to send
// it again: `again` runs) and Cancel (`cancelled` runs).
void tellLost(ViewController* screen, const QString& message, const QString& sendAgainTitle, std::function<void()> again,
              std::function<void()> cancelled = {});

// Why a write that was not carried out was not, for the user: the reply's reasons for a
// refusal (else "The back office refused it."), why it was not sent for an unsent one.
QString reasonOf(const WriteOutcome& outcome);

}
