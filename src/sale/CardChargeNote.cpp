/*
 * Keeps the charges of a ticket being paid in the pending-sales journal, where a charge is noted
 * as sent and its answer later replaces it under the same id. PayingEntry holds the notes in
 * memory and writes the whole list again on each change, into a journal entry of its own or,
 * through writeOnto, onto the sale's. Its id is set by the first note or by resume and given up by
 * takeId or drop; in between it stands in the set payingNow returns. The free functions turn notes
 * into JSON and back, filter them and word them for the staff.
 */
#include "sale/CardChargeNote.h"

#include "records/Formatting.h"
#include "sale/CartSnapshot.h"
#include "sale/PendingSaleRecovery.h"
#include "sale/PendingSalesJournal.h"

#include "platform/Clock.h"

#include "records/PromotionRecords.h"

#include <QDebug>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace {

// These words are stored in the journal and matched exactly by fromJson: if one changes, notes
// already written with it no longer read and are left out.
const QString sentText = QStringLiteral("sent");
const QString approvedText = QStringLiteral("approved");
const QString refusedText = QStringLiteral("refused");
const QString satispayText = QStringLiteral("satispay");
// The Satispay payment type's code: a note an older version wrote has no kind, and its
// Satispay payments are known by their type.
const QString satispayTypeCode = QStringLiteral("EPSTP");

QString stateText(CardChargeNote::State state)
{
    switch (state) {
    case CardChargeNote::State::Sent:
        return sentText;
    case CardChargeNote::State::Approved:
        return approvedText;
    case CardChargeNote::State::Refused:
        return refusedText;
    }
    // Reached only by a value outside the enum; sent is the cautious answer, as its outcome counts
    // as unknown.
    return sentText;
}

}

// State and kind keep their defaults, Sent and Card, so a Satispay note needs its kind and payment
// set afterwards. The answer must carry the id made here, or put adds a second note instead of
// replacing this one.
CardChargeNote CardChargeNote::sent(qint64 cents)
{
    CardChargeNote note;
    note.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    note.cents = cents;
    return note;
}

QString CardChargeNote::stan() const
{
    return payment && payment->STAN ? *payment->STAN : QString();
}

QJsonObject CardChargeNote::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("cents"), cents}, {QStringLiteral("state"), stateText(state)}};
    // A card's note is written as before kinds were kept.
    if (kind == Kind::Satispay)
        object.insert(QStringLiteral("kind"), satispayText);
    if (payment)
        object.insert(QStringLiteral("payment"), cartsnapshot::writePayment(*payment));
    return object;
}

std::optional<CardChargeNote> CardChargeNote::fromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue cents = object.value(QLatin1String("cents"));
    const QString state = object.value(QLatin1String("state")).toString();
    CardChargeNote note;
    note.id = object.value(QLatin1String("id")).toString();
    // Whole cents only: a fraction or a number beyond a whole one reads as -1 and is refused.
    note.cents = cents.toInteger(-1);
    // A value that is not an object reads as an empty one, so it is refused here for its empty id,
    // as is a charge of zero cents or less.
    if (note.id.isEmpty() || note.cents <= 0)
        return std::nullopt;
    if (state == approvedText)
        note.state = State::Approved;
    else if (state == refusedText)
        note.state = State::Refused;
    else if (state == sentText)
        note.state = State::Sent;
    else
        return std::nullopt;
    if (object.contains(QLatin1String("payment")))
        note.payment = cartsnapshot::readPayment(object.value(QLatin1String("payment")).toObject());
    // An approval without its payment is kept as one whose outcome is not known here.
    if (note.state == State::Approved && !note.payment)
        note.state = State::Sent;
    // A kind that is present but is not the Satispay word reads as Card; only a missing one is
    // worked out from the payment's type.
    const QJsonValue kind = object.value(QLatin1String("kind"));
    if (kind.isUndefined())
        note.kind = note.payment && note.payment->paymentType && note.payment->paymentType->Code == satispayTypeCode
                        ? Kind::Satispay
                        : Kind::Card;
    else
        note.kind = kind.toString() == satispayText ? Kind::Satispay : Kind::Card;
    return note;
}

namespace cardcharges {

QJsonArray write(const QList<CardChargeNote>& notes)
{
    QJsonArray list;
    for (const CardChargeNote& note : notes)
        list.append(note.toJson());
    return list;
}

QList<CardChargeNote> read(const QJsonArray& notes)
{
    QList<CardChargeNote> found;
    for (const QJsonValue& value : notes) {
        if (auto note = CardChargeNote::fromJson(value))
            found.append(*note);
    }
    return found;
}

void put(QList<CardChargeNote>& notes, const CardChargeNote& note)
{
    // Overwritten in place, so the list stays in the order the charges were first noted.
    for (CardChargeNote& kept : notes) {
        if (kept.id == note.id) {
            kept = note;
            return;
        }
    }
    notes.append(note);
}

QList<CardChargeNote> inState(const QList<CardChargeNote>& notes, CardChargeNote::State state)
{
    QList<CardChargeNote> found;
    for (const CardChargeNote& note : notes) {
        if (note.state == state)
            found.append(note);
    }
    return found;
}

QList<CardChargeNote> ofKind(const QList<CardChargeNote>& notes, CardChargeNote::Kind kind)
{
    QList<CardChargeNote> found;
    for (const CardChargeNote& note : notes) {
        if (note.kind == kind)
            found.append(note);
    }
    return found;
}

QString describe(const QList<CardChargeNote>& notes)
{
    QStringList lines;
    for (const CardChargeNote& note : notes) {
        // 9445 cents are shown as 94.45; without a STAN the amount stands alone.
        const QString amount = formatAmount(double(note.cents) / 100);
        const QString label = note.kind == CardChargeNote::Kind::Satispay ? QStringLiteral("Satispay") : QStringLiteral("STAN");
        lines << (note.stan().isEmpty() ? amount : QStringLiteral("%1 (%2 %3)").arg(amount, label, note.stan()));
    }
    return lines.join(QStringLiteral(", "));
}

bool isCashRounding(const Payment& payment)
{
    const QString code = payment.paymentType ? payment.paymentType->Code.value_or(QString()) : QString();
    return code == QLatin1String("ROUNDUP") || code == QLatin1String("ROUNDDOWN");
}

QSet<QString> stansOf(const QList<std::shared_ptr<Payment>>& payments)
{
    QSet<QString> stans;
    for (const auto& payment : payments) {
        // A null payment, a missing STAN and a blank one all end as empty text and are skipped;
        // equal STANs merge in the set.
        if (const QString stan = payment ? payment->STAN.value_or(QString()).trimmed() : QString(); !stan.isEmpty())
            stans.insert(stan);
    }
    return stans;
}

QString describePayment(const Payment& payment)
{
    // Rounding to cents comes before the test, so 0.004 counts as no money: 0.4 rounds to 0.
    if (!payment.amount || std::llround(*payment.amount * 100) == 0 || isCashRounding(payment))
        return {};
    const QString code = payment.paymentType ? payment.paymentType->Code.value_or(QString()) : QString();
    QString name = payment.paymentType ? payment.paymentType->Name.value_or(code) : QString();
    if (name.trimmed().isEmpty())
        name = code;
    QString line = name + QLatin1Char(' ') + formatAmount(*payment.amount);
    const QString stan = payment.STAN.value_or(QString()).trimmed();
    if (!stan.isEmpty())
        line += QStringLiteral(" (STAN %1)").arg(stan);
    return line;
}

QSet<QString>& payingNow()
{
    // One set for the whole run, handed out by reference so that changes to it are seen by every
    // caller.
    static QSet<QString> ids;
    return ids;
}

bool PayingEntry::writeEntry(const QString& kind, const QJsonObject& cart, const QJsonObject& sale) const
{
    PendingSalesJournal::Entry entry;
    entry.id = id;
    entry.kind = kind;
    entry.paidAt = since;
    entry.paying = true;
    entry.cart = cart;
    entry.sale = sale;
    entry.charges = write(notes);
    // With writeOnto set, only the charges are passed on; the kind, cart, sale and paying mark
    // gathered above go unused.
    return writeOnto ? writeOnto(entry.charges) : PendingSalesJournal::write(entry);
}

bool PayingEntry::rewrite(const QString& kind, const QJsonObject& cart, const QJsonObject& sale) const
{
    // A sale's own entry (written onto) keeps the payments its closing was reported.
    if (id.isEmpty() || writeOnto)
        return true;
    if (writeEntry(kind, cart, sale))
        return true;
    tellJournalNotWritten(nullptr, id);
    return false;
}

bool PayingEntry::note(const CardChargeNote& note, const QString& kind, const QJsonObject& cart, const QJsonObject& sale)
{
    // Remembered now because the id is filled in below, and a failed write must know whether this
    // call opened the entry.
    const bool newEntry = id.isEmpty();
    if (newEntry) {
        id = PendingSalesJournal::newId();
        since = Clock::now();
        notes.clear();
        payingNow().insert(id);
    }
    // Asked before put, after which the id would be found in any case.
    const bool firstNote = std::none_of(notes.cbegin(), notes.cend(), [&note](const CardChargeNote& kept) { return kept.id == note.id; });
    put(notes, note);
    if (writeEntry(kind, cart, sale))
        return true;
    qWarning().noquote() << "A card charge could not be noted in the pending-sales journal" << id;
    if (firstNote) {
        // Never sent: nothing of it is kept, and the caller tells the staff it did not go out.
        notes.removeIf([&note](const CardChargeNote& kept) { return kept.id == note.id; });
        // Only an entry opened by this call is given up; one that already held other charges keeps
        // its id and those notes.
        if (newEntry)
            takeId();
        return false;
    }
    // The charge was noted earlier, so its new state stays in memory and goes out with the next
    // write. For example, 9445 cents noted as Sent and then Approved under the same id: if the
    // second write fails, notes still holds Approved.
    tellJournalNotWritten(nullptr, id);
    return false;
}

// Call it while no id is held: the fields are simply overwritten, and a former id would stay in
// payingNow. Since the id is set afterwards, the next note adds to this entry and keeps its time
// instead of opening a new one.
void PayingEntry::resume(const QString& entryId, const QDateTime& paidAt, const QJsonArray& charges)
{
    id = entryId;
    since = paidAt;
    notes = read(charges);
    payingNow().insert(id);
}

QString PayingEntry::takeId()
{
    // Only the state in memory is cleared; the journal entry itself is left for whoever receives
    // the id. With the id empty, the next note opens a fresh entry.
    payingNow().remove(id);
    notes.clear();
    writeOnto = nullptr;
    return std::exchange(id, QString());
}

bool mayHaveCharged(const QList<CardChargeNote>& notes)
{
    // Sent counts like Approved, because a charge without an answer may have gone through; an
    // empty list gives false.
    return std::any_of(notes.cbegin(), notes.cend(), [](const CardChargeNote& kept) { return kept.state != CardChargeNote::State::Refused; });
}

bool PayingEntry::mayHaveCharged() const
{
    // The qualified name is needed: inside the member, the plain one would find the member itself.
    return cardcharges::mayHaveCharged(notes);
}

void PayingEntry::drop()
{
    if (id.isEmpty())
        return;
    // Must come before takeId, which clears both the notes and writeOnto that this test reads.
    if (!mayHaveCharged() && !writeOnto)
        PendingSalesJournal::remove(id);
    takeId();
}

}
