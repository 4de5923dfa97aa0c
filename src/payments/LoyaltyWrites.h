#pragma once
// The loyalty writes on the write road (WriteRoad): a customer's enrolment in a loyalty
// repository, the card stored with the customer, the loyalty customer's update and the welcome
// voucher. The store keeps one card and one welcome voucher per customer.
//
// - The enrolment: the loyalty service keeps nothing to look an enrolment up by, but the
//   store's customer record shows the card a customer holds. A lost answer may have enrolled
//   the customer: before enrolling again the customer's record is read; a card found there is
//   kept (done, as the look-up found it), none found and the staff decide (the screen asks).
// - The card: looked up on the customer's record by its barcode before it is posted again.
// - The loyalty customer's update sends the same data again harmlessly: it is not looked up.
// - The welcome voucher: looked up among the customer's vouchers (one not there before it was
//   asked for is the one it gave) before it is asked for again.

#include "backoffice/WriteRoad.h"

#include <QStringList>
#include <memory>

class Contact;
class FidelityCard;
class RegisterClientFidelityRequest;
class ViewController;

namespace loyaltywrites {

// What the look-up of an enrolment found on the customer's record: the customer's card and
// loyalty customer id when it holds a card, and whether the record could be read at all.
struct EnrolmentFound
{
    bool read = false;
    std::shared_ptr<FidelityCard> card;
    std::optional<QString> fidelityCustomerId;
};

// "Enrolment/<ContactId>".
QString enrolmentKey(const QString& contactId);
// The enrolment of the customer: a physical card registered with its barcode, or a virtual one
// asked for. Its look-up reads the customer's record into `found`: a card there is done;
// otherwise it cannot be told (Lost, looked up), and `found->read` says whether the record
// was read. Done from a send: the body is the RegisterClientFidelityResponse.
WriteRoad::Write enrolment(const QString& contactId, std::shared_ptr<RegisterClientFidelityRequest> request, bool virtualCard,
                           ViewController* screen, std::shared_ptr<EnrolmentFound> found);

// "FidelityCard/<ContactId>".
QString cardKey(const QString& contactId);
// The card stored with its customer (its contactId set). Looked up on the customer's record:
// the same barcode is done, another card of the customer a conflict, none absent.
WriteRoad::Write storeCard(std::shared_ptr<FidelityCard> card, ViewController* screen);

// The loyalty customer's data sent again to its repository; sent again as it is.
WriteRoad::Write updateCustomer(const QString& contactId, std::shared_ptr<RegisterClientFidelityRequest> request,
                                ViewController* screen);

// "WelcomeVoucher/<ContactId>".
QString welcomeVoucherKey(const QString& contactId);
// The welcome voucher of the customer. `known`: the codes of the vouchers the customer held
// before it was first asked for; a voucher found besides them is the welcome voucher (done,
// its code the filed id). Without a logged-in user it is not sent (Unsent, with the reason).
// `known` is kept from the first time it is asked for until it is done.
WriteRoad::Write welcomeVoucher(const QString& contactId, QStringList known, ViewController* screen);
// Whether `codes` (the customer's vouchers now) hold the welcome voucher of a request whose
// answer was lost: a voucher not held before it was first asked for.
bool welcomeVoucherAmong(const QString& contactId, const QStringList& codes);

}
