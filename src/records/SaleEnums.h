#pragma once
// What a ticket being paid is, what its payments belong to, and what a sale does with a
// voucher. Each travels (and is built from a number) through its raw value.

#include "records/Transforms.h"

#include <QHashFunctions>
#include <optional>

enum class TicketType {
    Receipt = 0,
    Refund = 1,
    AdvancePayment = 2,
    FinancialVoucher = 3,
    ChangeVoucherToMoney = 4,
    ReturnAdvance = 5,
    MultiUseVoucher = 6,
};

enum class ReceiptType {
    ShoppingCart = 1,
    WorkOrder = 2,
};

enum class VoucherStates {
    Creation = 1,
    Redemption = 2,
};

template <>
struct RawValues<TicketType>
{
    static const QList<QPair<TicketType, QJsonValue>>& table();
};

template <>
struct RawValues<ReceiptType>
{
    static const QList<QPair<ReceiptType, QJsonValue>>& table();
};

template <>
struct RawValues<VoucherStates>
{
    static const QList<QPair<VoucherStates, QJsonValue>>& table();
};

// The member with that raw value; none for a number that names no member.
std::optional<TicketType> ticketTypeFromRawValue(qint64 rawValue);
std::optional<ReceiptType> receiptTypeFromRawValue(qint64 rawValue);
std::optional<VoucherStates> voucherStatesFromRawValue(qint64 rawValue);

// The raw value of a member.
qint64 rawValue(TicketType value);
qint64 rawValue(ReceiptType value);
qint64 rawValue(VoucherStates value);

// Usable as keys of QHash and QSet.
inline size_t qHash(TicketType value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
inline size_t qHash(ReceiptType value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
inline size_t qHash(VoucherStates value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
