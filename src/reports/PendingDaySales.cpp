#include "reports/PendingDaySales.h"

#include "documents/DocumentTexts.h"
#include "platform/Localization.h"
#include "records/Formatting.h"
#include "records/Money.h"
#include "sale/CardChargeNote.h"
#include "sale/CartSnapshot.h"
#include "sale/GivenUpSales.h"
#include "sale/PendingSalesJournal.h"
#include "sale/ShoppingCart.h"

#include <QJsonValue>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// A whole number the journal keeps as a JSON number; none for anything else.
std::optional<qint64> journalWholeNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::fabs(value.toDouble()) > 1e15)
        return std::nullopt;
    return qint64(value.toDouble());
}

std::optional<qint64> journalCents(double amount)
{
    const std::optional<Money> money = Money::fromAmount(amount);
    return money ? std::optional<qint64>(money->cents()) : std::nullopt;
}

// Whether the entry's cart holds a payment of some money.
bool takesMoney(const PendingSalesJournal::Entry& entry)
{
    const auto snapshot = cartsnapshot::read(entry.cart);
    if (!snapshot || !snapshot->cart)
        return false;
    return std::any_of(snapshot->cart->payments.cbegin(), snapshot->cart->payments.cend(),
                       [](const auto& payment) { return payment && !cardcharges::describePayment(*payment).isEmpty(); });
}

// "receipt 42", "credit note 7", "gift voucher code GC50000123": the document that came out of a
// given-up sale, by the number the staff find it by (a gift voucher to void by its code); empty
// when none did.
QString documentOf(const givenupsales::Sale& sale)
{
    const bool numbered = !sale.documentNumber.isEmpty();
    switch (sale.document) {
    case givenupsales::Document::None:
        return {};
    case givenupsales::Document::Receipt:
        return numbered ? localized(QStringLiteral("GivenUpDayReceipt")).arg(sale.documentNumber)
                        : localized(QStringLiteral("GivenUpDayReceiptOut"));
    case givenupsales::Document::CreditNote:
        return numbered ? localized(QStringLiteral("GivenUpDayCreditNote")).arg(sale.documentNumber)
                        : localized(QStringLiteral("GivenUpDayCreditNoteOut"));
    case givenupsales::Document::GiftVoucher:
        return numbered ? localized(QStringLiteral("GivenUpDayGiftVoucherCode")).arg(sale.documentNumber)
                        : localized(QStringLiteral("GivenUpDayGiftVoucher"));
    case givenupsales::Document::VoucherReceipt:
        return numbered ? localized(QStringLiteral("GivenUpDayVoucherReceipt")).arg(sale.documentNumber)
                        : localized(QStringLiteral("GivenUpDayVoucherReceiptOut"));
    case givenupsales::Document::AdvanceSlip:
        return numbered ? localized(QStringLiteral("GivenUpDayAdvanceSlipNumbered"))
                              .arg(givenupsales::advanceSlipNumberText(sale.documentNumber))
                        : localized(QStringLiteral("GivenUpDayAdvanceSlip"));
    }
    return {};
}

// "advance on order no. 12", "delivery of order no. 12": the work order a given-up sale was
// of, for the staff to find it; empty for a cart's sale.
QString orderOf(const givenupsales::Sale& sale)
{
    if (sale.orderSale == givenupsales::OrderSale::None)
        return {};
    const bool advance = sale.orderSale == givenupsales::OrderSale::Advance;
    if (sale.orderNumber <= 0)
        return localized(advance ? QStringLiteral("GivenUpDayAdvance") : QStringLiteral("GivenUpDayDelivery"));
    return localized(advance ? QStringLiteral("GivenUpDayOrderAdvance") : QStringLiteral("GivenUpDayOrderDelivery")).arg(sale.orderNumber);
}

pendingdaysales::Sale pendingSaleOf(const PendingSalesJournal::Entry& entry)
{
    pendingdaysales::Sale sale;
    sale.paidAt = entry.paidAt;
    if (entry.kind == PendingSalesJournal::kindCart) {
        // A cart's sale: its numbers with the closing's facts, its amount with the paid cart.
        if (const auto facts = cartsnapshot::readSale(entry.sale))
            sale.transactionNumber = facts->transactionNumber;
        if (const auto snapshot = cartsnapshot::read(entry.cart); snapshot && snapshot->cart)
            sale.cents = journalCents(snapshot->cart->netValue);
        return sale;
    }
    // A work order's paid sale notes its amount and number among its own keys.
    sale.transactionNumber = journalWholeNumber(entry.sale, "transactionNumber");
    const QJsonValue amount = entry.sale.value(QLatin1String("amount"));
    if (amount.isDouble())
        sale.cents = journalCents(amount.toDouble());
    return sale;
}

}

namespace pendingdaysales {

QList<Sale> of(const QDate& day)
{
    QList<Sale> sales;
    for (const PendingSalesJournal::Entry& entry : PendingSalesJournal::entries()) {
        if (entry.paidAt.toLocalTime().date() != day)
            continue;
        if (entry.paying) {
            // A ticket still being paid: only money taken (a charge that may have gone through,
            // or cash taken before a card) makes it a sale.
            const QList<CardChargeNote> charges = cardcharges::read(entry.charges);
            if (cardcharges::inState(charges, CardChargeNote::State::Approved).isEmpty()
                && cardcharges::inState(charges, CardChargeNote::State::Sent).isEmpty() && !takesMoney(entry))
                continue;
        }
        sales.append(pendingSaleOf(entry));
    }
    return sales;
}

QString describe(const Sale& sale)
{
    // In the alert's language, whatever the device's regional settings.
    const QString time = textLocale().toString(sale.paidAt.time(), QLocale::ShortFormat);
    const QString amount = sale.cents ? documenttexts::amountWithSymbol(Money::fromCents(*sale.cents).amount())
                                      : QStringLiteral("-");
    if (!sale.transactionNumber)
        return localized(QStringLiteral("PendingDaySaleUnnumbered")).arg(time, amount);
    return localized(QStringLiteral("PendingDaySale")).arg(time, amount, QString::number(*sale.transactionNumber));
}

GivenUp givenUp(const QDate& day)
{
    GivenUp found;
    for (const givenupsales::Sale& sale : givenupsales::of(day)) {
        const QDateTime paidAt = sale.paidAt.toLocalTime();
        QString time = textLocale().toString(paidAt.time(), QLocale::ShortFormat);
        // Paid on an earlier day: its receipt is in that day's printer day, its cash leaves this one's drawer.
        if (paidAt.date() != day)
            time = localized(sale.refund ? QStringLiteral("GivenUpDayPaidOutOn") : QStringLiteral("GivenUpDayPaidOn"))
                       .arg(textLocale().toString(paidAt.date(), QLocale::ShortFormat), time);
        QStringList told;
        if (const QString order = orderOf(sale); !order.isEmpty())
            told << order;
        if (const QString document = documentOf(sale); !document.isEmpty())
            told << document;
        told << givenupsales::told(sale.payments, sale.refund).join(QStringLiteral("; "));
        // A note of an older version keeps its document only as it was told at the give-up.
        if (sale.document == givenupsales::Document::None && !sale.receipt.isEmpty())
            told << sale.receipt;
        const QString paid = told.join(QStringLiteral(" · "));
        (sale.refund ? found.refunds : found.sales)
            << (sale.transactionNumber ? localized(QStringLiteral("GivenUpDaySale")).arg(time, QString::number(*sale.transactionNumber), paid)
                                       : localized(QStringLiteral("GivenUpDaySaleUnnumbered")).arg(time, paid));
    }
    return found;
}

}
