/*
 * Turns the payments of a sale being given up into lines telling the staff how each goes back, and
 * keeps one JSON note a sale in a folder under the pending-sales journal's. The `paidOf` functions
 * pair a payment's text with its way, `told` turns that pair into an instruction, and `note`
 * writes the sale under its id. `of` and `forgetBefore` both go through `allNotes` and
 * `closeDayOf`, so a sale is listed and forgotten by the same day. The row tables serve writing
 * and reading alike, which keeps the names in the notes matched to the enum values.
 */
#include "sale/GivenUpSales.h"

#include "sale/CardChargeNote.h"
#include "sale/PendingSalesJournal.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/PrivateFiles.h"
#include "records/Money.h"
#include "records/PromotionRecords.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const QString givenUpExtension = QStringLiteral(".json");
// A note is a few lines: anything larger is not one.
constexpr qint64 kMaxGivenUpNoteBytes = 64 * 1024;

QString pathOfNote(const QString& id)
{
    return QDir(givenupsales::directory()).filePath(id + givenUpExtension);
}

// The id becomes a file name, so only the exact form QUuid writes without braces passes. QUuid
// also parses an id in braces or capitals; writing it back and comparing refuses those, so one
// sale cannot have two spellings and two files.
bool isNoteId(const QString& id)
{
    return !QUuid(id).isNull() && QUuid(id).toString(QUuid::WithoutBraces) == id;
}

// Each way a payment's money goes back: its name in the note, and what the staff are told to
// do for a sale's payment and for a refund's.
struct WayRow
{
    givenupsales::Way value;
    const char* name;
    const char* saleText;
    const char* refundText;
};
// The second column is stored in the notes: change a name there and notes already written read
// back as NotNoted. NotNoted has no row on purpose, and `told` then gives the payment's text
// alone.
constexpr WayRow wayRows[] = {
    {givenupsales::Way::Cash, "cash", "GivenUpCash", "GivenUpCashPaidOut"},
    {givenupsales::Way::Card, "card", "GivenUpCard", "GivenUpCard"},
    {givenupsales::Way::CardInDoubt, "cardInDoubt", "GivenUpCardInDoubt", "GivenUpCardInDoubt"},
    // A refund paid out through Satispay is got back as any other payment.
    {givenupsales::Way::Satispay, "satispay", "GivenUpSatispay", "GivenUpOtherPaidOut"},
    {givenupsales::Way::SatispayInDoubt, "satispayInDoubt", "GivenUpSatispayInDoubt", "GivenUpSatispayInDoubt"},
    {givenupsales::Way::Other, "other", "GivenUpOther", "GivenUpOtherPaidOut"},
};

// Each document that may come out of a sale: its name in the note, and how a give-up tells it.
struct DocumentRow
{
    givenupsales::Document value;
    const char* name;
    const char* outText;
};
// Document::None has no row, so `note` leaves the key out and `documentOutText` returns an empty
// text.
constexpr DocumentRow documentRows[] = {
    {givenupsales::Document::Receipt, "receipt", "GiveUpReceiptStays"},
    {givenupsales::Document::CreditNote, "creditNote", "GiveUpCreditNoteStays"},
    {givenupsales::Document::GiftVoucher, "giftVoucher", "GiveUpVoucherStays"},
    {givenupsales::Document::AdvanceSlip, "advanceSlip", "GiveUpAdvanceSlipPrinted"},
    {givenupsales::Document::VoucherReceipt, "voucherReceipt", "GiveUpVoucherReceiptStays"},
};

struct OrderSaleRow
{
    givenupsales::OrderSale value;
    const char* name;
};
constexpr OrderSaleRow orderSaleRows[] = {
    {givenupsales::OrderSale::Advance, "advance"},
    {givenupsales::OrderSale::Delivery, "delivery"},
};

// Null when the value has no row, which is an ordinary case here (NotNoted, None): callers must
// test the pointer before using it.
template <class Row, std::size_t Count, class Value>
const Row* rowOf(const Row (&rows)[Count], Value value)
{
    const auto found = std::find_if(std::begin(rows), std::end(rows), [value](const Row& row) { return row.value == value; });
    return found == std::end(rows) ? nullptr : found;
}

// The row the note names; none for a name it does not know (or none at all).
template <class Row, std::size_t Count>
const Row* rowNamed(const Row (&rows)[Count], const QJsonValue& name)
{
    const auto found = std::find_if(std::begin(rows), std::end(rows),
                                    [&name](const Row& row) { return name.isString() && name.toString() == QLatin1String(row.name); });
    return found == std::end(rows) ? nullptr : found;
}

// The payment codes of cards, whatever their category says: the debit card, the credit-card
// brands, the terminal's and the reader's own, and those taken on a terminal of their own.
bool isCardCode(const QString& code)
{
    static const QStringList cards{QStringLiteral("EP1"),   QStringLiteral("SU"),    QStringLiteral("DC1"),
                                   QStringLiteral("CC1"),   QStringLiteral("DCOFF"), QStringLiteral("CCOFF")};
    // The credit-card brands are "CC0" and exactly one more character: "CC01" is a card, "CC012"
    // is not.
    return cards.contains(code) || (code.startsWith(QLatin1String("CC0")) && code.size() == 4);
}

// Reads one note, or none when its id, size, JSON or `paidAt` does not hold. Whatever else is
// missing or unknown leaves the field at its default, so that notes with fewer keys still read.
std::optional<givenupsales::Sale> readNote(const QString& id)
{
    if (!isNoteId(id))
        return std::nullopt;
    QFile file(pathOfNote(id));
    // The size is checked before `readAll`, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxGivenUpNoteBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    givenupsales::Sale sale;
    sale.id = id;
    sale.paidAt = QDateTime::fromString(object.value(QLatin1String("paidAt")).toString(), Qt::ISODate);
    // `paidAt` is what the notes are sorted by and the day used when `givenUpAt` is missing, so a
    // note without it cannot be placed. A missing `givenUpAt` just stays invalid, for `closeDayOf`
    // to handle.
    if (!sale.paidAt.isValid())
        return std::nullopt;
    sale.givenUpAt = QDateTime::fromString(object.value(QLatin1String("givenUpAt")).toString(), Qt::ISODate);
    const QJsonValue number = object.value(QLatin1String("transactionNumber"));
    // JSON numbers come back as doubles. Below 1e15 a double still holds each whole number exactly
    // and the cast to qint64 cannot overflow; outside that the number stays unset.
    if (number.isDouble() && std::isfinite(number.toDouble()) && std::fabs(number.toDouble()) < 1e15)
        sale.transactionNumber = qint64(number.toDouble());
    sale.refund = object.value(QLatin1String("refund")).toBool();
    if (const DocumentRow* document = rowNamed(documentRows, object.value(QLatin1String("document"))))
        sale.document = document->value;
    sale.documentNumber = object.value(QLatin1String("documentNumber")).toString();
    sale.receipt = object.value(QLatin1String("receipt")).toString();
    if (const OrderSaleRow* orderSale = rowNamed(orderSaleRows, object.value(QLatin1String("orderSale")))) {
        sale.orderSale = orderSale->value;
        const QJsonValue order = object.value(QLatin1String("orderNumber"));
        if (order.isDouble() && std::isfinite(order.toDouble()) && order.toDouble() > 0 && order.toDouble() < 1e15)
            sale.orderNumber = qint64(order.toDouble());
    }
    // The ways beside the payments, one each; a note of an older version has none.
    const QJsonArray ways = object.value(QLatin1String("ways")).toArray();
    const QJsonArray payments = object.value(QLatin1String("payments")).toArray();
    // Payments and ways are matched by index. Reading past the end of `ways` gives an undefined
    // value, which names no row, so the payment becomes NotNoted. A payment that is not a string
    // is skipped without shifting the ways of those after it.
    for (qsizetype i = 0; i < payments.size(); ++i) {
        if (!payments.at(i).isString())
            continue;
        const WayRow* way = rowNamed(wayRows, ways.at(i));
        sale.payments.append({payments.at(i).toString(), way ? way->value : givenupsales::Way::NotNoted});
    }
    return sale;
}

// The day whose close names the sale: the day it was given up, its cash handed back from that
// day's drawer; a note of an older version does not say, and is named on the day it was paid.
QDate closeDayOf(const givenupsales::Sale& sale)
{
    // The date is taken after the change to local time: given up at 23:30 UTC on a device one hour
    // ahead, the sale belongs to the next day's close.
    return (sale.givenUpAt.isValid() ? sale.givenUpAt : sale.paidAt).toLocalTime().date();
}

QList<givenupsales::Sale> allNotes()
{
    QList<givenupsales::Sale> found;
    const QStringList names = QDir(givenupsales::directory()).entryList({QStringLiteral("*") + givenUpExtension}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (auto sale = readNote(name.chopped(givenUpExtension.size())))
            found.append(*sale);
    }
    // Times are noted to the second, so two sales can tie; the stable sort then leaves them in the
    // file-name order of the listing, the same on each call.
    std::stable_sort(found.begin(), found.end(), [](const givenupsales::Sale& a, const givenupsales::Sale& b) { return a.paidAt < b.paidAt; });
    return found;
}

}

namespace givenupsales {

// The code is tested before the category, so a payment with the code EPSTP stays Satispay even if
// its category is EFT. A payment without a type has an empty code and category, and ends as Other.
Paid paidOf(const Payment& payment)
{
    const QString text = cardcharges::describePayment(payment);
    const QString code = payment.paymentType ? payment.paymentType->Code.value_or(QString()) : QString();
    const QString category = payment.paymentType ? payment.paymentType->CategoryCode.value_or(QString()) : QString();
    if (code == QLatin1String("CASH"))
        return {text, Way::Cash};
    if (code == QLatin1String("EPSTP"))
        return {text, Way::Satispay};
    if (category == QLatin1String("EFT") || isCardCode(code))
        return {text, Way::Card};
    return {text, Way::Other};
}

QList<Paid> paidOf(const QList<std::shared_ptr<Payment>>& payments, double change)
{
    // A negative change counts as none, so it cannot raise the cash to hand back.
    Money left = Money::max(Money(), Money::fromAmountOr(change));
    QList<Paid> paid;
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        // Works on a copy: the sale's own payment keeps its amount.
        Payment kept = *payment;
        if (left.isPositive() && paidOf(kept).way == Way::Cash) {
            const Money amount = Money::fromAmountOr(kept.amount.value_or(0));
            const Money back = Money::min(amount, left);
            kept.amount = (amount - back).amount();
            left -= back;
        }
        if (const Paid line = paidOf(kept); !line.text.isEmpty())
            paid << line;
    }
    return paid;
}

// Any state but Approved is told as in doubt, so the staff check its outcome before undoing it. A
// Satispay text goes as described, while a card's is set in its own localized phrase first.
Paid paidOf(const CardChargeNote& charge)
{
    const bool approved = charge.state == CardChargeNote::State::Approved;
    if (charge.kind == CardChargeNote::Kind::Satispay)
        return {cardcharges::describe({charge}), approved ? Way::Satispay : Way::SatispayInDoubt};
    return {localized(QStringLiteral("GivenUpCardCharge")).arg(cardcharges::describe({charge})), approved ? Way::Card : Way::CardInDoubt};
}

QString told(const Paid& paid, bool refund)
{
    const WayRow* way = rowOf(wayRows, paid.way);
    if (!way)
        return paid.text;
    return localized(QString::fromLatin1(refund ? way->refundText : way->saleText)).arg(paid.text);
}

QStringList told(const QList<Paid>& payments, bool refund)
{
    QStringList lines;
    for (const Paid& paid : payments)
        lines << told(paid, refund);
    return lines;
}

QStringList textsOf(const QList<Paid>& payments)
{
    QStringList texts;
    for (const Paid& paid : payments)
        texts << paid.text;
    return texts;
}

// The space before the number is added here with the number, not kept in the localized text, so
// that a document without a number leaves no gap. The empty argument still has to be passed, or
// the placeholder would show.
QString documentOutText(Document document, const QString& number)
{
    const DocumentRow* row = rowOf(documentRows, document);
    if (!row)
        return {};
    if (number.isEmpty())
        return localized(QString::fromLatin1(row->outText)).arg(QString());
    const QString named = document == Document::AdvanceSlip ? advanceSlipNumberText(number) : number;
    return localized(QString::fromLatin1(row->outText)).arg(QLatin1Char(' ') + named);
}

QString advanceSlipNumberText(const QString& number)
{
    // The slip heads its number with these words, whichever printer printed it.
    return localized(QStringLiteral("GivenUpAdvanceSlipNumber")).arg(localized(QStringLiteral("ADVANCE NR.")), number);
}

QString directory()
{
    return QDir(PendingSalesJournal::directory()).filePath(QStringLiteral("given-up"));
}

// Refuses an id or a `paidAt` that `readNote` would refuse, so a note is not written that could
// never be listed. The file is named by the id, so noting the same sale again goes to the same
// path.
bool note(const Sale& sale)
{
    if (!isNoteId(sale.id) || !sale.paidAt.isValid() || !privatefiles::makeFolder(directory()))
        return false;
    // The payments' texts as an older version reads them, their ways beside them.
    QJsonArray ways;
    for (const Paid& paid : sale.payments) {
        const WayRow* way = rowOf(wayRows, paid.way);
        // A way without a row still adds an empty string: leaving it out would move the later ways
        // onto the wrong payments.
        ways.append(way ? QString::fromLatin1(way->name) : QString());
    }
    const QDateTime givenUpAt = sale.givenUpAt.isValid() ? sale.givenUpAt : Clock::now();
    QJsonObject object{{QStringLiteral("paidAt"), sale.paidAt.toString(Qt::ISODate)},
                       {QStringLiteral("givenUpAt"), givenUpAt.toString(Qt::ISODate)},
                       {QStringLiteral("refund"), sale.refund},
                       {QStringLiteral("receipt"), sale.receipt},
                       {QStringLiteral("payments"), QJsonArray::fromStringList(textsOf(sale.payments))},
                       {QStringLiteral("ways"), ways}};
    // From here on a key is written only when its value is known; on reading, an absent key gives
    // the field's default back. The order number goes only with an order sale, as `readNote` looks
    // for it only there.
    if (sale.transactionNumber)
        object.insert(QStringLiteral("transactionNumber"), *sale.transactionNumber);
    if (const DocumentRow* document = rowOf(documentRows, sale.document))
        object.insert(QStringLiteral("document"), QString::fromLatin1(document->name));
    if (!sale.documentNumber.isEmpty())
        object.insert(QStringLiteral("documentNumber"), sale.documentNumber);
    if (const OrderSaleRow* orderSale = rowOf(orderSaleRows, sale.orderSale)) {
        object.insert(QStringLiteral("orderSale"), QString::fromLatin1(orderSale->name));
        if (sale.orderNumber > 0)
            object.insert(QStringLiteral("orderNumber"), sale.orderNumber);
    }
    return privatefiles::save(pathOfNote(sale.id), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QList<Sale> of(const QDate& day)
{
    QList<Sale> sales;
    for (const Sale& sale : allNotes()) {
        if (closeDayOf(sale) == day)
            sales.append(sale);
    }
    return sales;
}

void forgetBefore(const QDate& day)
{
    bool removed = false;
    for (const Sale& sale : allNotes()) {
        // The removal stands first so that it runs for each old note. With `removed` first, `||`
        // would stop calling it after the first success.
        if (closeDayOf(sale) < day)
            removed = QFile::remove(pathOfNote(sale.id)) || removed;
    }
    // One sync after the loop covers all the removals, and none is made when nothing was removed.
    if (removed)
        privatefiles::syncFolder(directory());
}

}
