#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Payment;

// A card charge (or a Satispay payment accepted) of a ticket being paid, as the ticket's
// pending-sales journal entry notes it: before it goes to the terminal (sent), then as it is
// answered (approved, with the terminal's numbers and the payment the ticket takes; or refused).
// Until the ticket is paid the entry is "paying": a crash then leaves every charge in sight, to
// be taken back into its ticket or named as one to reverse at the terminal (or, for Satispay,
// in the Satispay service). One still sent when the ticket goes on has had no answer: its
// outcome is unknown, and the staff are asked before the next card goes out.
struct CardChargeNote
{
    enum class State { Sent, Approved, Refused };
    // Where it was taken, and so where the staff check it.
    enum class Kind { Card, Satispay };

    // Made when it is sent.
    QString id;
    qint64 cents = 0;
    State state = State::Sent;
    Kind kind = Kind::Card;
    // The approved payment (terminal numbers, type, amount) as the ticket takes it; for
    // Satispay, the payment being accepted, its STAN the Satispay payment's id.
    std::shared_ptr<Payment> payment;

    static CardChargeNote sent(qint64 cents);
    QString stan() const;

    QJsonObject toJson() const;
    // None when it does not read.
    static std::optional<CardChargeNote> fromJson(const QJsonValue& value);
};

namespace cardcharges {

QJsonArray write(const QList<CardChargeNote>& notes);
// The notes that read; the others are left out.
QList<CardChargeNote> read(const QJsonArray& notes);
// Replaces the note of the same id, or adds it.
void put(QList<CardChargeNote>& notes, const CardChargeNote& note);
QList<CardChargeNote> inState(const QList<CardChargeNote>& notes, CardChargeNote::State state);
// Whether any of the notes was approved or never answered: money may have been taken.
bool mayHaveCharged(const QList<CardChargeNote>& notes);
QList<CardChargeNote> ofKind(const QList<CardChargeNote>& notes, CardChargeNote::Kind kind);
// "94.45 (STAN 000001)", a Satispay payment "94.45 (Satispay <id>)", one per note, joined by
// ", ": what the staff are told.
QString describe(const QList<CardChargeNote>& notes);
// "Cash 10.00", "Card 6.00 (STAN 000777)": a payment as the staff are told to hand it back or
// record it; empty for no money (nothing, or a cash payment's rounding).
QString describePayment(const Payment& payment);
// The rounding row of a cash payment (ROUNDUP, ROUNDDOWN): no money of its own.
bool isCashRounding(const Payment& payment);
// The STANs the payments carry, trimmed; those without one are left out.
QSet<QString> stansOf(const QList<std::shared_ptr<Payment>>& payments);
// The journal entries of tickets being paid now in this run: not offered as left by a crash.
QSet<QString>& payingNow();

// A ticket's card charges while it is being paid, in a pending-sales journal entry of its own
// ("paying") that the ticket's sale entry replaces once it is paid.
struct PayingEntry
{
    QString id;
    QDateTime since;
    QList<CardChargeNote> notes;
    // Set when the ticket's sale already has its own entry (a closing holds it, the sale paid
    // again after a Cancel): the notes are written onto that entry, under its id, instead of
    // one of their own; false when it could not be written.
    std::function<bool(const QJsonArray& charges)> writeOnto;

    // Notes `note` (the entry is made on the first); `kind`, `cart` and `sale` as the sale's own
    // entry will have them. False when it could not be written: a charge's first note is then
    // forgotten (it must not go out, and its caller tells why); an answer not noted is told
    // here, since its charge went out with the entry unguarded.
    bool note(const CardChargeNote& note, const QString& kind, const QJsonObject& cart, const QJsonObject& sale);
    // Writes the entry again with `cart` and `sale` as they stand (the payments taken since its
    // last note); nothing to write before the first note, or onto a sale's own entry. False
    // when it could not be written (told).
    bool rewrite(const QString& kind, const QJsonObject& cart, const QJsonObject& sale) const;
    // Takes on the entry `entryId` a crash left, noted since `paidAt` with `charges`, to be paid
    // on here.
    void resume(const QString& entryId, const QDateTime& paidAt, const QJsonArray& charges);
    // Hands the entry's id to the sale's closing, which writes the sale over it.
    QString takeId();
    // The ticket is no longer paid here (reset, given up): an entry holding a charge approved or
    // never answered stays for the next login, which names it; one of refusals alone goes (a
    // sale's own entry, written onto, stays whatever it holds).
    void drop();
    bool mayHaveCharged() const;

private:
    bool writeEntry(const QString& kind, const QJsonObject& cart, const QJsonObject& sale) const;
};

}
