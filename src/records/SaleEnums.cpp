/*
 * Ties the three sale enums to the numbers they travel as. A number becomes a member through
 * RawValueTransform, while rawValue() simply casts the enumerator. The pairs in the tables
 * therefore have to match the enumerator values in the header, or a member would not survive the
 * way out and back.
 */
#include "records/SaleEnums.h"

const QList<QPair<TicketType, QJsonValue>>& RawValues<TicketType>::table()
{
    // Built once and returned by reference. A new ticket type needs a pair here as well as its
    // enumerator.
    static const QList<QPair<TicketType, QJsonValue>> values{
        {TicketType::Receipt, 0},
        {TicketType::Refund, 1},
        {TicketType::AdvancePayment, 2},
        {TicketType::FinancialVoucher, 3},
        {TicketType::ChangeVoucherToMoney, 4},
        {TicketType::ReturnAdvance, 5},
        {TicketType::MultiUseVoucher, 6},
    };
    return values;
}

const QList<QPair<ReceiptType, QJsonValue>>& RawValues<ReceiptType>::table()
{
    // The numbers start at 1, so 0 names no member here, unlike in TicketType.
    static const QList<QPair<ReceiptType, QJsonValue>> values{
        {ReceiptType::ShoppingCart, 1},
        {ReceiptType::WorkOrder, 2},
    };
    return values;
}

const QList<QPair<VoucherStates, QJsonValue>>& RawValues<VoucherStates>::table()
{
    static const QList<QPair<VoucherStates, QJsonValue>> values{
        {VoucherStates::Creation, 1},
        {VoucherStates::Redemption, 2},
    };
    return values;
}

std::optional<TicketType> ticketTypeFromRawValue(qint64 rawValue)
{
    return RawValueTransform<TicketType>::fromRawValue(QJsonValue(rawValue));
}

std::optional<ReceiptType> receiptTypeFromRawValue(qint64 rawValue)
{
    return RawValueTransform<ReceiptType>::fromRawValue(QJsonValue(rawValue));
}

std::optional<VoucherStates> voucherStatesFromRawValue(qint64 rawValue)
{
    return RawValueTransform<VoucherStates>::fromRawValue(QJsonValue(rawValue));
}

// Refund, for example, gives 1, the number its table pair holds.
qint64 rawValue(TicketType value)
{
    return static_cast<qint64>(value);
}

qint64 rawValue(ReceiptType value)
{
    return static_cast<qint64>(value);
}

qint64 rawValue(VoucherStates value)
{
    return static_cast<qint64>(value);
}
