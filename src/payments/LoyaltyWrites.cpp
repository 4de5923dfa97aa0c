/*
 * Builds the loyalty writes that the write road sends, each a key, a send step and, except for the
 * customer update, a look-up that tells whether an earlier send took effect. Building one contacts
 * no server: the steps are lambdas for the road to call later, so they capture shared pointers and
 * copies rather than references. The enrolment and card look-ups both read the customer with its
 * card but judge it differently, since only the card write can answer absent or conflict. The
 * welcome voucher also relies on a list of codes shared by its builder and welcomeVoucherAmong,
 * filed under the write's key.
 */
#include "payments/LoyaltyWrites.h"

#include "backoffice/StateController.h"
#include "platform/Localization.h"
#include "platform/ViewController.h"
#include "records/Contact.h"
#include "records/LoyaltyRecords.h"

#include <QHash>

namespace {

using Found = WriteRoad::Found;

// The vouchers a customer held before its welcome voucher was first asked for, while the
// road keeps that write.
QHash<QString, QStringList>& heldBeforeWelcome()
{
    // Lives in memory for the run of the program. When the road has sends for a key but this map
    // has no entry, welcomeVoucher falls back on its caller's list and welcomeVoucherAmong answers
    // false.
    static QHash<QString, QStringList> held;
    return held;
}

QString contactKey(const QString& kind, const QString& contactId)
{
    // Going through QUuid gives one key to the same id written in another letter case or with
    // braces, so the road sees one write and not two. Text that is no UUID is used as it stands.
    const QUuid id = QUuid::fromString(contactId);
    return id.isNull() ? WriteRoad::key(kind, contactId) : WriteRoad::key(kind, id);
}

}

namespace loyaltywrites {

QString enrolmentKey(const QString& contactId)
{
    return contactKey(QStringLiteral("Enrolment"), contactId);
}

WriteRoad::Write enrolment(const QString& contactId, std::shared_ptr<RegisterClientFidelityRequest> request, bool virtualCard,
                           ViewController* screen, std::shared_ptr<EnrolmentFound> found)
{
    WriteRoad::Write write;
    write.key = enrolmentKey(contactId);
    write.mode = WriteRoad::Mode::Create;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("EnrolmentNotDoneNotice"));
    write.send = [request, virtualCard](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        if (virtualCard)
            StateController::shared().requestVirtualFidelity(request, std::move(sent));
        else
            StateController::shared().registerClientFidelity(request, std::move(sent));
    };
    // Emptied at the start of every look-up, so a card found by an earlier one cannot pass for
    // this one's answer.
    write.lookUp = [contactId, found](const QList<QDate>&, std::function<void(Found)> told) {
        *found = EnrolmentFound();
        StateController::shared().getContactWithCard(contactId, [found, told](std::optional<std::shared_ptr<Contact>> read) {
            // Two levels: an empty optional means the read failed, a null contact inside it means
            // the read worked and gave no customer. Only the first leaves `read` false.
            found->read = read.has_value();
            const std::shared_ptr<Contact> customer = read.value_or(nullptr);
            if (customer && customer->FidelityCard && !customer->FidelityCard->cardBarcode.isEmpty()) {
                // `found` is filled before `told` runs, because whoever is told may read it at
                // once.
                found->card = customer->FidelityCard;
                found->fidelityCustomerId = customer->fidelityCustomerId;
                told({.state = Found::State::Done, .id = customer->FidelityCard->cardBarcode, .message = {}});
                return;
            }
            // No card to keep: whether the customer was enrolled cannot be told.
            told(Found());
        });
    };
    return write;
}

QString cardKey(const QString& contactId)
{
    return contactKey(QStringLiteral("FidelityCard"), contactId);
}

WriteRoad::Write storeCard(std::shared_ptr<FidelityCard> card, ViewController* screen)
{
    WriteRoad::Write write;
    // The key is fixed here, while the look-up takes contactId and barcode from the shared card
    // when it runs. Neither may change while the write is under way.
    write.key = cardKey(card->contactId);
    write.mode = WriteRoad::Mode::Create;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("FidelityCardNotStoredNotice")).arg(card->cardBarcode);
    write.send = [card](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().createFidelityCard(card, std::move(sent));
    };
    write.lookUp = [card](const QList<QDate>&, std::function<void(Found)> told) {
        StateController::shared().getContactWithCard(card->contactId, [card, told](std::optional<std::shared_ptr<Contact>> read) {
            // A failed read must stay apart from Absent: Absent says the card is not stored, which
            // a failed read cannot show.
            if (!read) {
                told(Found());
                return;
            }
            const std::shared_ptr<Contact> customer = *read;
            const std::shared_ptr<FidelityCard> kept = customer ? customer->FidelityCard : nullptr;
            // A missing customer, a missing card and a card without a barcode all count as nothing
            // stored.
            if (!kept || kept->cardBarcode.isEmpty()) {
                told({.state = Found::State::Absent, .id = {}, .message = {}});
                return;
            }
            if (kept->cardBarcode == card->cardBarcode) {
                told({.state = Found::State::Done, .id = kept->cardBarcode, .message = {}});
                return;
            }
            // The store keeps one card a customer: another one there is not this write's.
            told({.state = Found::State::Conflict, .id = kept->cardBarcode,
                  .message = localized(QStringLiteral("CustomerHasAnotherCard")).arg(kept->cardBarcode)});
        });
    };
    return write;
}

WriteRoad::Write updateCustomer(const QString& contactId, std::shared_ptr<RegisterClientFidelityRequest> request,
                                ViewController* screen)
{
    WriteRoad::Write write;
    write.key = contactKey(QStringLiteral("FidelityCustomer"), contactId);
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("FidelityCustomerNotUpdated"));
    write.send = [request](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        StateController::shared().updateClientFidelity(request, std::move(sent));
    };
    return write;
}

QString welcomeVoucherKey(const QString& contactId)
{
    return contactKey(QStringLiteral("WelcomeVoucher"), contactId);
}

WriteRoad::Write welcomeVoucher(const QString& contactId, QStringList known, ViewController* screen)
{
    WriteRoad::Write write;
    write.key = welcomeVoucherKey(contactId);
    // The first request files the caller's list, replacing an older one; later requests use the
    // filed list. Say the customer held A and the lost answer created B: a retry may pass A and B
    // as known, and the look-up would then miss B and report Absent. With the filed list, A alone,
    // it finds B.
    if (WriteRoad::shared().sendDays(write.key).isEmpty())
        heldBeforeWelcome().insert(write.key, known);
    else
        known = heldBeforeWelcome().value(write.key, known);
    write.mode = WriteRoad::Mode::Create;
    write.screen = screen;
    write.failureNotice = localized(QStringLiteral("WelcomeVoucherNotGeneratedNotice"));
    write.send = [contactId](const WriteRoad::Attempt&, WriteRoad::Completion sent) {
        auto request = std::make_shared<WelcomeVoucherRequest>();
        request->contactId = contactId;
        // Nothing here sets userId, so a new request must already carry it. Unsent tells the road
        // for certain that no voucher was asked for.
        if (request->userId.isEmpty()) {
            sent(WriteOutcome::unsent({localized(QStringLiteral("NobodyLoggedIn"))}));
            return;
        }
        StateController::shared().tryGenerateWelcomeVoucher(request, std::move(sent));
    };
    write.lookUp = [contactId, known](const QList<QDate>&, std::function<void(Found)> told) {
        auto request = std::make_shared<ContactVouchersRequest>();
        request->contactId = contactId;
        StateController::shared().readContactVouchers(request, [known, told](std::shared_ptr<ContactVouchersResponse> reply) {
            if (!reply) {
                told(Found());
                return;
            }
            for (const auto& voucher : std::as_const(reply->contactVouchers)) {
                // A null voucher or one without a code gives an empty text and is skipped, so it
                // cannot be taken for the new voucher.
                const QString code = voucher ? voucher->voucherCode.value_or(QString()) : QString();
                if (!code.isEmpty() && !known.contains(code)) {
                    told({.state = Found::State::Done, .id = code, .message = {}});
                    return;
                }
            }
            told({.state = Found::State::Absent, .id = {}, .message = {}});
        });
    };
    return write;
}

bool welcomeVoucherAmong(const QString& contactId, const QStringList& codes)
{
    const QString key = welcomeVoucherKey(contactId);
    // Both tests are needed: entries are not removed from the map, so an entry alone does not show
    // that the road still keeps a request, and without an entry there is nothing to compare with.
    if (WriteRoad::shared().sendDays(key).isEmpty() || !heldBeforeWelcome().contains(key))
        return false;
    const QStringList before = heldBeforeWelcome().value(key);
    return std::any_of(codes.cbegin(), codes.cend(), [&before](const QString& code) { return !code.isEmpty() && !before.contains(code); });
}

}
