// The simulated back office's reports and day closes: the closes of a register ("FiscalDayClosesViewer"),
// one close or the open day with its money movements and VAT lines (GET "StoreDayCloses"), a close
// saved by the app (POST "StoreDayCloses", kept for the run), and the monthly sales, the sales per
// product family and the commissions per day.
//
// The open day of a register is what its sales since its last close took: the opening cash fund,
// one product-sale movement per payment (card payments under the card code the day close counts
// them by), the advances received and the gift cards sold, and, per fiscal printer VAT group,
// the sales ("V0" … "V4") and returns ("N0" … "N4") with the VAT included. Months and families
// before the three weeks of receipts come from the store's history, at the receipts' level, so
// that the charts show two years of a store.
#include "sim/BackOffice.h"
#include "sim/BackOfficeReplies.h"
#include "sim/JsonValues.h"
#include "sim/RequestBodies.h"

#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cstdlib>
#include <map>

namespace sim {
using namespace replies;

namespace bodies {

// Field names here are the ones saveStoreDayClose reads from the body. The five vat fields must
// keep the form vat<group>Value, because the save builds that name from the group number in a VAT
// line's code: "V3" leads to vat3Value. A renamed field would read as 0 there without an error.
const Schema& storeDayCloseRequest()
{
    // Built once, on the first call, and alive until the program ends, so callers may keep the
    // returned reference.
    static const Schema schema{QStringLiteral("StoreDayClosesRequest"),
                               {{QStringLiteral("StoreDayCloseId"), Kind::Identifier},
                                {QStringLiteral("UserId"), Kind::Identifier, true},
                                {QStringLiteral("StartDate"), Kind::DateTime},
                                {QStringLiteral("EndDate"), Kind::DateTime},
                                {QStringLiteral("StoreId"), Kind::WholeNumber, true},
                                {QStringLiteral("CashRegister"), Kind::WholeNumber, true},
                                {QStringLiteral("CashDifference"), Kind::Number},
                                {QStringLiteral("Notes"), Kind::Text},
                                {QStringLiteral("vat0Value"), Kind::Number, true},
                                {QStringLiteral("vat1Value"), Kind::Number, true},
                                {QStringLiteral("vat2Value"), Kind::Number, true},
                                {QStringLiteral("vat3Value"), Kind::Number, true},
                                {QStringLiteral("vat4Value"), Kind::Number, true}}};
    return schema;
}

}

namespace {

// The opening cash fund of every day.
constexpr double kDayCloseCashFund = 150.0;
// The ids of the past weeks' closes are made from their days.
const QUuid kDayCloseIdSpace = QUuid::fromString(QStringLiteral("{5d0c2f7e-1b9a-4c3e-8f61-7a2d9e4b0c31}"));

// Random, so every call gives another id: asking for the open day twice returns the same takings
// under different movement ids. The braces are left off because isGuidText refuses an id that
// starts with one.
QString dayCloseGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A version 5 UUID is computed from the id space and the name, so one day gives one id on every
// run. fiscalDayCloses can therefore hand out ids that are stored nowhere, and storeDayCloses
// finds the day again by computing them anew. Only the day goes in, not the register; changing the
// date format or the id space changes all these ids.
QString pastDayCloseId(const QDate& day)
{
    return QUuid::createUuidV5(kDayCloseIdSpace, day.toString(Qt::ISODate)).toString(QUuid::WithoutBraces);
}

// "yyyy-MM-dd HH:mm:ss +0000", as the app writes the end of the day it asks for.
bool isUtcDateText(const QString& text)
{
    // The length pins the form: 19 characters of date and time plus 6 for " +0000" make 25.
    // Parsing the first 19 also refuses dates that do not exist, such as 30 February.
    return text.size() == 25 && text.endsWith(QLatin1String(" +0000"))
        && QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
}

bool isWholeText(const QString& text)
{
    // toLongLong by itself takes surrounding spaces and a leading plus, so both are refused
    // separately below. A minus sign passes; empty text and numbers beyond 64 bits do not.
    bool ok = false;
    text.toLongLong(&ok);
    return ok && !text.isEmpty() && !text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('+'));
}

bool isGuidText(const QString& text)
{
    // Qt answers text it cannot read with a null id. It does read the form in braces, hence the
    // second test.
    return !QUuid::fromString(text).isNull() && !text.startsWith(QLatin1Char('{'));
}

// The amounts of a VAT group of the open day, sales and returns apart.
struct GroupTakings
{
    // Both fields add up absolute amounts, so returns is a positive figure too. A side still at 0
    // gets no VAT line in openDayClose.
    double sales = 0;
    double returns = 0;
};

// The store's takings before the past weeks' receipts, month by month from January of last
// year: whole months at the level the receipts keep (their takings per open day, Sundays
// closed), each varied by a fixed pattern, and of the month the receipts begin in only the days
// before them. The same every run.
std::map<std::pair<int, int>, double> historyMonths(const StoreData& data)
{
    // Stays invalid until the first receipt has been read; afterwards it is the earliest receipt
    // day, where the history has to stop.
    QDate first;
    double taken = 0;
    QSet<QDate> days;
    for (const QJsonValue& value : data.pastReceipts()) {
        const QJsonObject receipt = value.toObject();
        const QDate day = localTime(receipt.value(QLatin1String("Day")).toString()).date();
        // Returns lower the takings, so the level carried back into the history is net of them.
        const double sign = receipt.value(QLatin1String("TransactionSign")).toInteger() == -1 ? -1.0 : 1.0;
        taken += sign * numberOf(receipt.value(QLatin1String("TotalAmount"))).value_or(0);
        // A set, so that a day with many receipts counts once in the average below.
        days.insert(day);
        // An invalid date compares as earlier than any valid one, so without the first test no day
        // would ever replace it.
        if (!first.isValid() || day < first)
            first = day;
    }
    std::map<std::pair<int, int>, double> months;
    // With no receipts there is no level to carry back and no day to stop at; leaving here also
    // avoids dividing by zero.
    if (days.isEmpty())
        return months;
    // Takings per day that has receipts: 12000.00 over 15 such days gives 800.00.
    const double perDay = taken / double(days.size());
    // Runs from January of last year to the month the receipts begin in. If they begin on the
    // first of a month, that month gets no entry here.
    for (QDate month(data.today().year() - 1, 1, 1); month < first; month = month.addMonths(1)) {
        int open = 0;
        // Stops at the end of the month or at the first receipt day, whichever comes first. With
        // receipts from 15 June, June counts its days 1 to 14 less the Sundays, so no day is
        // counted both here and from the receipts.
        for (QDate day = month; day.month() == month.month() && day < first; day = day.addDays(1))
            open += day.dayOfWeek() == Qt::Sunday ? 0 : 1;
        // Numbers the months without a gap over the turn of the year: December 2024 is 24300 and
        // January 2025 is 24301.
        const int index = month.year() * 12 + month.month();
        // The remainder is 0 to 30, so the factor lies between 0.85 and 1.15 and depends on the
        // month alone. For January 2025, 24301 * 7919 leaves 20 when divided by 31, which gives
        // 1.05; at 800.00 a day and 27 open days the month comes to 22680.00.
        const double variation = 0.85 + double((index * 7919) % 31) / 100.0;
        months[{month.year(), month.month()}] = cents(perDay * open * variation);
    }
    return months;
}

}

// ---- The day closes ----------------------------------------------------------------------------

QJsonObject BackOffice::openDayClose(qint64 storeId, qint64 cashRegister) const
{
    // This method only reads: it starts at the register's mark in closedSales_ but does not move
    // it. A query can therefore repeat it with the same amounts, and saveStoreDayClose moves the
    // mark itself once it has the result.
    QHash<qint64, QJsonObject> paymentTypes;
    for (const QJsonValue& type : data_.paymentTypes())
        paymentTypes.insert(type.toObject().value(QLatin1String("PosPaymentTypeId")).toInteger(), type.toObject());
    // The sold rows name a VAT id while the VAT lines go by printer group, so several VAT ids may
    // fall into one group. The group then carries the name of the last of them in the list.
    QHash<qint64, int> groupOfVat;
    QHash<int, QString> nameOfGroup;
    for (const QJsonValue& value : data_.vats()) {
        const QJsonObject vat = value.toObject();
        const int group = vat.value(QLatin1String("PrinterVatGroup")).toInt();
        groupOfVat.insert(vat.value(QLatin1String("VatId")).toInteger(), group);
        nameOfGroup.insert(group, vat.value(QLatin1String("Name")).toString());
    }

    // The list opens with the cash fund before any sale is looked at, so a day without sales still
    // has this one movement.
    QJsonArray movements{QJsonObject{{QStringLiteral("MoneyMovementId"), dayCloseGuid()},
                                     {QStringLiteral("StoreId"), storeId},
                                     {QStringLiteral("CashRegister"), cashRegister},
                                     {QStringLiteral("CauseCode"), QStringLiteral("CC_APERTURAFONDOCASSA")},
                                     {QStringLiteral("Amount"), kDayCloseCashFund},
                                     {QStringLiteral("MovementType"), QStringLiteral("I")}}};
    // An ordered map, so that the VAT lines come out by rising group number.
    std::map<int, GroupTakings> groups;
    // The mark is a position in the list of all registers' sales, not a count of this register's
    // own, and is 0 for a register never closed. If 10 sales existed at the close, the next day
    // starts at index 10. This holds only while sales_ grows at its end; taking out or reordering
    // earlier sales would shift the day's start.
    for (qsizetype i = closedSales_.value(cashRegister); i < sales_.size(); ++i) {
        const QJsonObject sale = sales_.at(i).toObject();
        // Sales of other registers made since the mark are in the same stretch of the list and are
        // passed over here.
        if (sale.value(QLatin1String("StoreId")).toInteger() != storeId
            || sale.value(QLatin1String("CashRegister")).toInteger() != cashRegister)
            continue;
        const bool refund = sale.value(QLatin1String("TransactionSign")).toInteger() == -1;
        // An order's advance and the gift cards sold are no sales of goods: they are the day's
        // advances received and gift-card sales, in no VAT group (the printer counted none).
        const auto takings = [&](const QString& cause, qint64 valueCents) {
            // Expects the value as positive cents and sets the direction from the sale: 2500
            // becomes 25.00 with type "I", or -25.00 with "O" for a refund.
            movements.append(QJsonObject{{QStringLiteral("MoneyMovementId"), dayCloseGuid()},
                                         {QStringLiteral("StoreId"), storeId},
                                         {QStringLiteral("CashRegister"), cashRegister},
                                         {QStringLiteral("CauseCode"), cause},
                                         {QStringLiteral("Amount"), double(refund ? -valueCents : valueCents) / 100.0},
                                         {QStringLiteral("MovementType"), refund ? QStringLiteral("O") : QStringLiteral("I")}});
        };
        const QJsonArray items = sale.value(QLatin1String("Items")).toArray();
        // The advance is tested first, so one sale never yields both movements. A sale without
        // items that still has a value is taken as gift cards. Its value is made absolute because
        // the lambda applies the refund's sign itself; a negative value would otherwise be turned
        // positive again.
        if (isAdvance(sale))
            takings(QStringLiteral("CC_VENDITACAPARRA"), advanceCents(sale));
        else if (items.isEmpty() && saleValueCents(sale) != 0)
            takings(QStringLiteral("CC_VENDITAGIFTCARD"), std::abs(saleValueCents(sale)));
        // An advance gets an empty list in place of its items, which keeps it out of the VAT
        // groups. Its payments are still counted further down.
        for (const QJsonValue& value : isAdvance(sale) ? QJsonArray() : items) {
            const QJsonObject item = value.toObject();
            // The row's value less its part of the discount spread over the sale: 50.00 with 5.00
            // distributed counts as 45.00.
            const double amount = numberOf(item.value(QLatin1String("NetRowValueVatIncluded"))).value_or(0)
                - numberOf(item.value(QLatin1String("DistributedDiscount"))).value_or(0);
            // A VAT id that is not in the list falls into group 0, the default of the lookup. The
            // name takings hides the lambda above within this loop. The amount goes in without its
            // sign, since the refund flag already picks the side.
            GroupTakings& takings = groups[groupOfVat.value(item.value(QLatin1String("VatId")).toInteger())];
            (refund ? takings.returns : takings.sales) += std::abs(amount);
        }
        // The payments hold what was handed over; the change went back out of the drawer, so
        // the cash payments count without it.
        qint64 change = std::max<qint64>(0, centsOf(sale.value(QLatin1String("RestValue"))));
        // What remains of the change is carried from one payment to the next, so it is taken off
        // once per sale and not once per payment.
        for (const QJsonValue& value : sale.value(QLatin1String("Payments")).toArray()) {
            const QJsonObject payment = value.toObject();
            const qint64 typeId = payment.value(QLatin1String("PaymentTypeId")).toInteger();
            // An unknown type id gives an empty object: the payment is still listed, with an empty
            // code, and never counts as cash.
            const QJsonObject type = paymentTypes.value(typeId);
            // Card takings go under the card code that the day close counts as no cash.
            const QString code = type.value(QLatin1String("CategoryCode")).toString() == QLatin1String("EFT")
                ? QStringLiteral("CC01")
                : type.value(QLatin1String("Code")).toString();
            double amount = numberOf(payment.value(QLatin1String("Amount"))).value_or(0);
            if (change > 0 && type.value(QLatin1String("CategoryCode")).toString() == QLatin1String("CASH")) {
                // A cash payment gives back at most its own amount. With 12.00 of change and cash
                // payments of 10.00 and 20.00, the first drops to 0.00 and the second gives the
                // other 2.00, leaving 18.00. The sum is done in whole cents so that no fraction
                // builds up.
                const qint64 given = std::min(change, centsOf(amount));
                change -= given;
                amount = double(centsOf(amount) - given) / 100.0;
            }
            // Each payment gets its own movement, so a sale paid partly in cash and partly by card
            // shows under both codes.
            movements.append(QJsonObject{{QStringLiteral("MoneyMovementId"), dayCloseGuid()},
                                         {QStringLiteral("StoreId"), storeId},
                                         {QStringLiteral("CashRegister"), cashRegister},
                                         {QStringLiteral("CauseCode"), QStringLiteral("CC_VENDITAPRODOTTI")},
                                         {QStringLiteral("PosPaymentTypeId"), typeId},
                                         {QStringLiteral("PosPaymentTypeCode"), code},
                                         {QStringLiteral("Amount"), cents(refund ? -amount : amount)},
                                         {QStringLiteral("MovementType"), refund ? QStringLiteral("O") : QStringLiteral("I")}});
        }
    }
    QJsonArray vats;
    const auto vatLine = [&](const QString& kind, int group, double amount) {
        // The code is the kind followed by the group, such as "V1" or "N2". saveStoreDayClose
        // takes it apart again to find the printer's counter, so the two must keep the same form.
        vats.append(QJsonObject{{QStringLiteral("StoreDayCloseVatId"), dayCloseGuid()},
                                {QStringLiteral("StoreId"), storeId},
                                {QStringLiteral("Code"), kind + QString::number(group)},
                                {QStringLiteral("Description"), nameOfGroup.value(group)},
                                {QStringLiteral("DocumentType"), kind},
                                {QStringLiteral("ValueVatIncluded"), cents(amount)},
                                {QStringLiteral("PCValueVatIncluded"), cents(amount)}});
    };
    for (const auto& [group, takings] : groups) {
        // A group can give two lines, one for sales and one for returns; they are not set off
        // against each other.
        if (takings.sales != 0)
            vatLine(QStringLiteral("V"), group, takings.sales);
        if (takings.returns != 0)
            vatLine(QStringLiteral("N"), group, takings.returns);
    }
    // No id and no notes yet: storeDayCloses adds empty notes for the open day, and
    // saveStoreDayClose builds a new object with both.
    return QJsonObject{{QStringLiteral("moneyMovements"), movements}, {QStringLiteral("vats"), vats}};
}

QJsonObject BackOffice::pastDayClose(const QDate& day) const
{
    // Worked out from the day's receipts at each request, for the whole store, as the method is
    // given no register.
    double cash = 0;
    double cards = 0;
    double sales = 0;
    for (const QJsonValue& value : data_.pastReceipts()) {
        const QJsonObject receipt = value.toObject();
        if (localTime(receipt.value(QLatin1String("Day")).toString()).date() != day)
            continue;
        const double amount = numberOf(receipt.value(QLatin1String("TotalAmount"))).value_or(0);
        sales += amount;
        // The first payment decides for the whole receipt: type 1 is cash, and everything else
        // counts as card, including a receipt with no payment at all.
        const bool card = receipt.value(QLatin1String("ReceiptPayments")).toArray().first().toObject()
                              .value(QLatin1String("PosPaymentTypeId")).toInteger() != 1;
        (card ? cards : cash) += amount;
    }
    // Cash and card lines are both written even when one is 0.00, unlike the open day, which has
    // one movement per payment.
    const QJsonArray movements{
        QJsonObject{{QStringLiteral("CauseCode"), QStringLiteral("CC_APERTURAFONDOCASSA")}, {QStringLiteral("Amount"), kDayCloseCashFund}},
        QJsonObject{{QStringLiteral("CauseCode"), QStringLiteral("CC_VENDITAPRODOTTI")},
                    {QStringLiteral("PosPaymentTypeCode"), QStringLiteral("CASH")}, {QStringLiteral("Amount"), cents(cash)}},
        QJsonObject{{QStringLiteral("CauseCode"), QStringLiteral("CC_VENDITAPRODOTTI")},
                    {QStringLiteral("PosPaymentTypeCode"), QStringLiteral("CC01")}, {QStringLiteral("Amount"), cents(cards)}},
    };
    // The past weeks' sales are kept in the first group, counted alike by the printer.
    const QJsonArray vats{QJsonObject{{QStringLiteral("Code"), QStringLiteral("V1")},
                                      {QStringLiteral("Description"), QStringLiteral("IVA 22%")},
                                      {QStringLiteral("DocumentType"), QStringLiteral("V")},
                                      {QStringLiteral("ValueVatIncluded"), cents(sales)},
                                      {QStringLiteral("PCValueVatIncluded"), cents(sales)},
                                      {QStringLiteral("FPValueVatIncluded"), cents(sales)}}};
    // The id is computed from the day again and so equals the one the caller asked with.
    return QJsonObject{{QStringLiteral("storeDayCloseId"), pastDayCloseId(day)},
                       {QStringLiteral("notes"), QString()},
                       {QStringLiteral("moneyMovements"), movements},
                       {QStringLiteral("vats"), vats}};
}

// Joins two sources into one list: the past weeks' closes from the store's data and those saved
// during this run. Both pass the same filters of period, store, register and user, and the ids in
// the rows are the ones storeDayCloses accepts for the details.
FakeHttpServer::Reply BackOffice::fiscalDayCloses(const Call& call)
{
    // Whole days, both included.
    const QDate start = QDate::fromString(call.parameterText(QStringLiteral("StartDate")).left(10), Qt::ISODate);
    // Only the first ten characters are read, so a time of day in the parameter has no effect on
    // the range.
    const QDate end = QDate::fromString(call.parameterText(QStringLiteral("EndDate")).left(10), Qt::ISODate);
    if (!start.isValid() || !end.isValid())
        return json({{QStringLiteral("odata.error"), QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid dates")}}}},
                    400);
    const qint64 storeId = call.parameters.value(QStringLiteral("StoreId")).whole;
    const qint64 cashRegister = call.parameters.value(QStringLiteral("CashRegister")).whole;
    const QString userName = call.parameterText(QStringLiteral("UserName"));
    // The data's past closes are all shown as made by the first user in the list; asking for
    // another user finds only closes saved in this run.
    const QString pastUser = data_.users().first().toObject().value(QLatin1String("UserName")).toString();
    QList<QJsonObject> rows;
    const auto inRange = [&](const QDate& day) { return day >= start && day <= end; };
    for (const QJsonValue& value : data_.dayCloses()) {
        const QJsonObject close = value.toObject();
        const QDate day = localTime(close.value(QLatin1String("Day")).toString()).date();
        // The past closes carry no store of their own here, so the request's store is compared
        // with the simulated one.
        if (!inRange(day) || storeId != data_.storeId() || cashRegister != close.value(QLatin1String("CashRegister")).toInteger()
            || userName.compare(pastUser, Qt::CaseInsensitive) != 0)
            continue;
        // Past closes are given a fixed time, 19:30 on their day, which also places them in the
        // sort below.
        rows.append(QJsonObject{{QStringLiteral("FiscalDayCloseId"), pastDayCloseId(day)},
                                {QStringLiteral("Day"), StoreData::timeText(QDateTime(day, QTime(19, 30)))},
                                {QStringLiteral("User"), pastUser},
                                {QStringLiteral("OpenDayCash"), QString::number(kDayCloseCashFund, 'f', 2)},
                                {QStringLiteral("CloseDayCash"), QString::number(kDayCloseCashFund, 'f', 2)}});
    }
    for (const QJsonValue& value : storeDayCloses_) {
        const QJsonObject close = value.toObject();
        // Saved closes hold their store, register and user name from the time of saving, so they
        // are compared with their own fields. The user name is matched without regard to case, as
        // above.
        if (!inRange(localTime(close.value(QLatin1String("Day")).toString()).date())
            || close.value(QLatin1String("StoreId")).toInteger() != storeId
            || close.value(QLatin1String("CashRegister")).toInteger() != cashRegister
            || close.value(QLatin1String("UserName")).toString().compare(userName, Qt::CaseInsensitive) != 0)
            continue;
        rows.append(QJsonObject{{QStringLiteral("FiscalDayCloseId"), close.value(QLatin1String("StoreDayCloseId"))},
                                {QStringLiteral("Day"), close.value(QLatin1String("Day"))},
                                {QStringLiteral("User"), close.value(QLatin1String("UserName"))},
                                {QStringLiteral("OpenDayCash"), QString::number(kDayCloseCashFund, 'f', 2)}});
    }
    // Newest first.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        // The texts can be compared as they are because they put the year first with fixed widths,
        // so the order of the text is the order of time. Rows with equal times keep their order,
        // past closes before saved ones.
        return a.value(QLatin1String("Day")).toString() > b.value(QLatin1String("Day")).toString();
    });
    QJsonArray values;
    for (const QJsonObject& row : rows)
        values.append(row);
    return list(QStringLiteral("FiscalDayClosesViewer"), values);
}

// Gives one of three answers, tried in this order: the open day when no close id is sent, a close
// saved in this run, or a past day's close. An id that fits none gets 404. The user and the dates
// are only checked for their form; they do not narrow the result.
FakeHttpServer::Reply BackOffice::storeDayCloses(const Call& call)
{
    // The engine reads its query as texts of their types: a wrong one is refused.
    const QString storeText = call.query.value(QStringLiteral("StoreId"));
    const QString registerText = call.query.value(QStringLiteral("CashRegister"));
    // A parameter that was not sent reads as empty text, which isWholeText refuses, so both are in
    // effect mandatory.
    if (!isWholeText(storeText) || !isWholeText(registerText))
        return badRequest(QStringLiteral("StoreId and CashRegister must be whole numbers"));
    for (const QString& key : {QStringLiteral("StoreDayCloseId"), QStringLiteral("UserId")}) {
        // Optional, so absence is fine, but an id sent empty is refused here. That lets the code
        // below go by the presence of StoreDayCloseId alone.
        if (call.query.contains(key) && !isGuidText(call.query.value(key)))
            return badRequest(QStringLiteral("%1 is not an identifier").arg(key));
    }
    for (const QString& key : {QStringLiteral("StartDate"), QStringLiteral("EndDate")}) {
        if (call.query.contains(key) && !isUtcDateText(call.query.value(key)))
            return badRequest(QStringLiteral("%1 is not a date").arg(key));
    }
    const qint64 storeId = storeText.toLongLong();
    const qint64 cashRegister = registerText.toLongLong();
    if (!call.query.contains(QStringLiteral("StoreDayCloseId"))) {
        QJsonObject open = openDayClose(storeId, cashRegister);
        // The key is present with a null value, as notes are written only when a day is closed.
        open.insert(QStringLiteral("notes"), QJsonValue::Null);
        return json(open);
    }
    // Compared as ids and not as text, so upper or lower case makes no difference.
    const QUuid wanted = QUuid::fromString(call.query.value(QStringLiteral("StoreDayCloseId")));
    for (const QJsonValue& value : storeDayCloses_) {
        const QJsonObject close = value.toObject();
        // The reply is returned as it was stored when the day was closed, so later sales do not
        // change it.
        if (QUuid::fromString(close.value(QLatin1String("StoreDayCloseId")).toString()) == wanted)
            return json(close.value(QLatin1String("Reply")).toObject());
    }
    // The past ids are stored nowhere, so each of the last 21 days has its id computed and
    // compared. Counting starts at 1, yesterday, since today's takings belong to the open day. If
    // the data should reach further back, this bound has to grow with it, or older closes would be
    // listed but not found.
    for (int back = 1; back <= 21; ++back) {
        const QDate day = data_.today().addDays(-back);
        if (QUuid::fromString(pastDayCloseId(day)) == wanted)
            return json(pastDayClose(day));
    }
    return json({{QStringLiteral("ResultCode"), 1}, {QStringLiteral("ResultMessage"), QStringLiteral("No such day close")}},
                404);
}

// All checks come before the first change, so a refused request leaves the saved closes and the
// register's mark as they were. After that the order matters: read the open day, complete it,
// store it, and only then move the mark.
FakeHttpServer::Reply BackOffice::saveStoreDayClose(const Call& call)
{
    const QJsonObject& body = call.body;
    const QString userId = body.value(QLatin1String("UserId")).toString();
    // The whole record is kept because the saved close also needs the user's name, by which
    // fiscalDayCloses filters.
    std::optional<QJsonObject> user;
    for (const QJsonValue& value : data_.users()) {
        if (QUuid::fromString(value.toObject().value(QLatin1String("UserId")).toString()) == QUuid::fromString(userId))
            user = value.toObject();
    }
    if (!user)
        return badRequest(QStringLiteral("No such user"));
    const qint64 storeId = body.value(QLatin1String("StoreId")).toInteger();
    const qint64 cashRegister = body.value(QLatin1String("CashRegister")).toInteger();
    if (storeId != data_.storeId())
        return badRequest(QStringLiteral("No such store"));
    if (!isCashRegister(cashRegister))
        return badRequest(QStringLiteral("No such cash register: %1").arg(cashRegister));
    // A body without this field reads as 0, which means no difference and no extra movement.
    const double difference = cents(body.value(QLatin1String("CashDifference")).toDouble());
    const QString notes = body.value(QLatin1String("Notes")).toString();

    const QString id = dayCloseGuid();
    // Has to run before closedSales_ is updated below; afterwards the day would already be empty
    // but for the cash fund.
    QJsonObject reply = openDayClose(storeId, cashRegister);
    QJsonArray movements = reply.value(QLatin1String("moneyMovements")).toArray();
    if (difference != 0) {
        // The direction is in the cause code and the amount is positive: a difference of -2.50 is
        // written as 2.50 under CC_DIFFERENZENEGATIVE. The notes go with this movement as well as
        // with the close.
        movements.append(QJsonObject{{QStringLiteral("MoneyMovementId"), dayCloseGuid()},
                                     {QStringLiteral("StoreId"), storeId},
                                     {QStringLiteral("CashRegister"), cashRegister},
                                     {QStringLiteral("CauseCode"), difference > 0 ? QStringLiteral("CC_DIFFERENZEPOSITIVE")
                                                                                  : QStringLiteral("CC_DIFFERENZENEGATIVE")},
                                     {QStringLiteral("Amount"), std::abs(difference)},
                                     {QStringLiteral("Notes"), notes},
                                     {QStringLiteral("UserId"), userId}});
    }
    // The printer's counters as the app read them, beside the back office's figures.
    QJsonArray vats;
    // Only groups with takings have a line to complete. A counter sent for a group without one
    // does not appear in the reply, but stays in the stored request.
    for (const QJsonValue& value : reply.value(QLatin1String("vats")).toArray()) {
        QJsonObject vat = value.toObject();
        const QString code = vat.value(QLatin1String("Code")).toString();
        vat.insert(QStringLiteral("StoreDayCloseId"), id);
        // For a sales line the digits after the "V" name the body's field: "V1" reads vat1Value.
        // The body has no counters for returns, so an "N" line repeats the back office's own
        // figure.
        vat.insert(QStringLiteral("FPValueVatIncluded"),
                   code.startsWith(QLatin1Char('V')) ? body.value(QStringLiteral("vat%1Value").arg(code.mid(1))).toDouble()
                                                     : vat.value(QLatin1String("ValueVatIncluded")).toDouble());
        vats.append(vat);
    }
    reply = QJsonObject{{QStringLiteral("storeDayCloseId"), id},
                        {QStringLiteral("notes"), notes},
                        {QStringLiteral("moneyMovements"), movements},
                        {QStringLiteral("vats"), vats}};
    // The outer fields serve the filters and rows of fiscalDayCloses, while Reply is what
    // storeDayCloses returns for this id. Both sides depend on these key names.
    storeDayCloses_.append(QJsonObject{{QStringLiteral("StoreDayCloseId"), id},
                                       {QStringLiteral("StoreId"), storeId},
                                       {QStringLiteral("CashRegister"), cashRegister},
                                       {QStringLiteral("UserId"), userId},
                                       {QStringLiteral("UserName"), user->value(QLatin1String("UserName"))},
                                       {QStringLiteral("Day"), StoreData::timeText(QDateTime::currentDateTime())},
                                       {QStringLiteral("CashDifference"), difference},
                                       {QStringLiteral("Notes"), notes},
                                       {QStringLiteral("Request"), body},
                                       {QStringLiteral("Reply"), reply}});
    // The register's next day starts after the sales this close took.
    closedSales_.insert(cashRegister, sales_.size());
    return json(reply);
}

// ---- The reports -------------------------------------------------------------------------------

FakeHttpServer::Reply BackOffice::salesView(const Call& call)
{
    QJsonArray values;
    // The history up to the past weeks' receipts, then what the receipts took.
    std::map<std::pair<int, int>, double> months = historyMonths(data_);
    // Adds to the same map as the history, so the month the receipts begin in holds its earlier
    // days from historyMonths plus the receipts. A month seen for the first time starts at 0.
    for (const QJsonValue& value : allReceipts()) {
        const QJsonObject receipt = value.toObject();
        const QDate day = localTime(receipt.value(QLatin1String("Day")).toString()).date();
        const double sign = receipt.value(QLatin1String("TransactionSign")).toInteger() == -1 ? -1.0 : 1.0;
        months[{day.year(), day.month()}] += sign * numberOf(receipt.value(QLatin1String("TotalAmount"))).value_or(0);
    }
    qint64 row = 0;
    // The map is ordered by year and then month, so the row numbers run from 1 in order of time.
    for (const auto& [key, total] : months) {
        values.append(QJsonObject{{QStringLiteral("RowNumber"), ++row},
                                  {QStringLiteral("Year"), key.first},
                                  {QStringLiteral("Month"), key.second},
                                  {QStringLiteral("StoreId"), data_.storeId()},
                                  {QStringLiteral("Total"), QString::number(cents(total), 'f', 2)}});
    }
    return yield(call, values);
}

FakeHttpServer::Reply BackOffice::familySalesView(const Call& call)
{
    // Two ways to a family are needed: the past receipts' rows carry its id, the sales of this run
    // its code. Everything is summed by id and the name is put in at the end.
    QHash<QString, qint64> familyOfCode;
    QHash<qint64, QString> familyName;
    for (const QJsonValue& value : data_.families()) {
        const QJsonObject family = value.toObject();
        familyOfCode.insert(family.value(QLatin1String("Code")).toString(), family.value(QLatin1String("ProductFamilyId")).toInteger());
        familyName.insert(family.value(QLatin1String("ProductFamilyId")).toInteger(), family.value(QLatin1String("Name")).toString());
    }
    // The history's share of each family, then what the receipts sold.
    const QList<double> shares{0.34, 0.22, 0.18, 0.12, 0.09, 0.05};
    // The shares add up to 1.00, so the current year's history is handed out in full when there
    // are at least six families.
    std::map<std::pair<int, qint64>, double> sums;
    const QDate today = data_.today();
    std::map<int, double> historyOfYear;
    for (const auto& [month, total] : historyMonths(data_))
        historyOfYear[month.first] += total;
    for (const auto& [year, history] : historyOfYear) {
        // Takes the family ids to be 1, 2, 3 and so on, in the order of the shares. Earlier years
        // lose another 3% per rank so that the years differ: of 100000.00, the third family gets
        // 18000.00 this year but 18000.00 * 0.94 = 16920.00 last year.
        for (qsizetype i = 0; i < shares.size() && i < familyName.size(); ++i)
            sums[{year, qint64(i + 1)}] += history * shares.at(i) * (year == today.year() ? 1.0 : 1.0 - 0.03 * double(i));
    }
    for (const QJsonValue& value : data_.pastReceipts()) {
        const QJsonObject receipt = value.toObject();
        // The receipt's own year, since three weeks of receipts can reach back over New Year.
        const int year = localTime(receipt.value(QLatin1String("Day")).toString()).date().year();
        for (const QJsonValue& movement : receipt.value(QLatin1String("Movements")).toArray()) {
            const QJsonObject row = movement.toObject();
            // The family id is text in these rows and is turned into a number to match the key;
            // text that is no number gives 0.
            sums[{year, row.value(QLatin1String("ProductFamilyId")).toString().toLongLong()}] +=
                numberOf(row.value(QLatin1String("NetRowValueVatIncluded"))).value_or(0);
        }
    }
    for (const QJsonValue& value : sales_) {
        const QJsonObject sale = value.toObject();
        // The sign is applied to each row here, so a refund lowers its family's sum.
        const double sign = sale.value(QLatin1String("TransactionSign")).toInteger() == -1 ? -1.0 : 1.0;
        for (const QJsonValue& item : sale.value(QLatin1String("Items")).toArray()) {
            const QJsonObject row = item.toObject();
            // Sales of this run all count in the current year. A family code that is not in the
            // list gives id 0.
            sums[{today.year(), familyOfCode.value(row.value(QLatin1String("ProductFamilyCode")).toString())}] +=
                sign * numberOf(row.value(QLatin1String("NetRowValueVatIncluded"))).value_or(0);
        }
    }
    // By year, then by net value, largest first.
    QList<QJsonObject> rows;
    for (const auto& [key, total] : sums) {
        // Drops sums whose id has no family, which is where rows with an unknown code or an
        // unreadable id end up.
        if (!familyName.contains(key.second))
            continue;
        rows.append(QJsonObject{{QStringLiteral("StoreId"), data_.storeId()},
                                {QStringLiteral("CreateTime"), key.first},
                                {QStringLiteral("ProductFamilyId"), key.second},
                                {QStringLiteral("ProductFamilyName"), familyName.value(key.second)},
                                {QStringLiteral("SalesNetValue"), QString::number(cents(total), 'f', 2)}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const qint64 yearA = a.value(QLatin1String("CreateTime")).toInteger();
        const qint64 yearB = b.value(QLatin1String("CreateTime")).toInteger();
        if (yearA != yearB)
            return yearA < yearB;
        // The values are texts by now and must be compared as numbers: as text, "900.00" would
        // come before "1200.00".
        return a.value(QLatin1String("SalesNetValue")).toString().toDouble()
            > b.value(QLatin1String("SalesNetValue")).toString().toDouble();
    });
    QJsonArray values;
    for (const QJsonObject& row : rows)
        values.append(row);
    return yield(call, values);
}

// Adds up each day's receipts in two separate sums, for plain sales and for orders, with returns
// taken off the sum they belong to.
FakeHttpServer::Reply BackOffice::commissionsView(const Call& call)
{
    std::map<QDate, std::pair<double, double>> days; // sales, orders
    for (const QJsonValue& value : allReceipts()) {
        const QJsonObject receipt = value.toObject();
        const QDate day = localTime(receipt.value(QLatin1String("Day")).toString()).date();
        const double sign = receipt.value(QLatin1String("TransactionSign")).toInteger() == -1 ? -1.0 : 1.0;
        const double amount = sign * numberOf(receipt.value(QLatin1String("TotalAmount"))).value_or(0);
        // Bound by reference, so the addition below changes the map's entry itself; a new day
        // starts with both sums at 0. The mere presence of an OrderId key, whatever its value,
        // makes a receipt an order's.
        auto& [sales, orders] = days[day];
        (receipt.contains(QLatin1String("OrderId")) ? orders : sales) += amount;
    }
    QJsonArray values;
    // The map is ordered by date, so walking it backwards gives the newest day first. Days without
    // receipts have no row.
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        values.append(QJsonObject{{QStringLiteral("StoreId"), data_.storeId()},
                                  {QStringLiteral("Day"), StoreData::timeText(QDateTime(it->first, QTime(0, 0)))},
                                  {QStringLiteral("SalesAmount"), QString::number(cents(it->second.first), 'f', 2)},
                                  {QStringLiteral("OrdersAmount"), QString::number(cents(it->second.second), 'f', 2)}});
    }
    return yield(call, values);
}

}
