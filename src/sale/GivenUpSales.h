#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Payment;
struct CardChargeNote;

// The sales given up after their money was taken (and the refunds given up after theirs was
// paid out): the day close names those given up that day, so that the drawer's count and the
// printer's day are explained; the money goes back from the drawer of the day it is given up,
// whichever day it was paid. Kept beside the pending-sales journal, one small file a sale,
// readable by the owner alone; a week after their close they go.
namespace givenupsales {

// How a payment's money goes back once its sale is given up: cash through the drawer, a card
// reversed at the terminal, a Satispay payment refunded in the Satispay service, anything else
// handed back. One of unknown outcome is checked there first. A note of an older version does
// not say (NotNoted): its payment is named alone.
enum class Way { Cash, Card, CardInDoubt, Satispay, SatispayInDoubt, Other, NotNoted };

struct Paid
{
    // "Cash 10.00", "Card 6.00 (STAN 000777)": the payment as the staff were told it.
    QString text;
    Way way = Way::NotNoted;
};

// The document of the sale that came out, which stays in the printer's day (a work order's
// advance slip, which the printer does not count, with the customer): a gift voucher sold
// alone is its voucher, named by its code; a multi-use voucher's sale its fiscal receipt.
enum class Document { None, Receipt, CreditNote, GiftVoucher, AdvanceSlip, VoucherReceipt };

// What a work order's sale was: its advance or its delivery. A cart's sale, or a note of an
// older version, is none.
enum class OrderSale { None, Advance, Delivery };

struct Sale
{
    // The sale's journal id.
    QString id;
    QDateTime paidAt;
    std::optional<qint64> transactionNumber;
    bool refund = false;
    Document document = Document::None;
    // The document's number when it is known: a gift voucher's code, an advance slip's number.
    QString documentNumber;
    // What the staff were told of the document when it was given up ("Its receipt 1233 came
    // out …"); a note of an older version keeps only this.
    QString receipt;
    // What it was paid (or, a refund, paid out), one a payment.
    QList<Paid> payments;
    // A work order's sale: which, and the order's number (0 when not known).
    OrderSale orderSale = OrderSale::None;
    qint64 orderNumber = 0;
    // When it was given up: noted as it is, unless set. A note of an older version does not
    // say, and stands for the day it was paid.
    QDateTime givenUpAt = {};
};

// A payment of the sale as it is told on a give-up; an empty text for no money (nothing, or a
// cash payment's rounding).
Paid paidOf(const Payment& payment);
// The payments of a sale with money in them, as `paidOf` tells each, the `change` given back
// taken off its cash: what the drawer holds is what is handed back.
QList<Paid> paidOf(const QList<std::shared_ptr<Payment>>& payments, double change);
// A card charge (or Satispay payment) approved or never answered, noted while the sale was
// paid and not among its payments.
Paid paidOf(const CardChargeNote& charge);
// "Cash 10.00 to hand back from the drawer", "Card 6.00 (STAN 000777) to reverse at the
// terminal": the payment with what the staff do to undo it, a refund's the other way round.
QString told(const Paid& paid, bool refund);
QStringList told(const QList<Paid>& payments, bool refund);
QStringList textsOf(const QList<Paid>& payments);
// "Its receipt 1233 came out and stays in the printer's day.": the document that came out, in
// the words of its kind, its number when known; empty for none.
QString documentOutText(Document document, const QString& number);
// "“ADVANCE NR. 61”": an advance slip's number as the slip prints it, for the staff to match
// the customer's copy.
QString advanceSlipNumberText(const QString& number);

// "<pending-sales folder>/given-up".
QString directory();
// False when it could not be written.
bool note(const Sale& sale);
// The sales given up on `day` (the device's local day; a note of an older version, the day it
// was paid), in the order they were paid.
QList<Sale> of(const QDate& day);
// Forgets those given up before `day` (a note of an older version, paid before it).
void forgetBefore(const QDate& day);

}
