#pragma once
// The payment type codes and categories that decide how a payment is taken.

#include <QString>
#include <optional>

namespace paymentcodes {

inline const QString cash = QStringLiteral("CASH");
inline const QString cheque = QStringLiteral("CHECK");
inline const QString ticket = QStringLiteral("TICKET");
inline const QString loan = QStringLiteral("CR");
inline const QString giftCard = QStringLiteral("GC");
inline const QString cardTerminal = QStringLiteral("EP1");
inline const QString cardReader = QStringLiteral("SU");
inline const QString satispay = QStringLiteral("EPSTP");
inline const QString neverOffered = QStringLiteral("EP2PP");
inline const QString debitCard = QStringLiteral("DC1");
inline const QString creditCard = QStringLiteral("CC1");
// A credit-card brand's code begins with this ("CC01" … "CC09").
inline const QString creditCardBrandPrefix = QStringLiteral("CC0");
inline const QString roundDown = QStringLiteral("ROUNDDOWN");
inline const QString roundUp = QStringLiteral("ROUNDUP");
// A voucher's payment type when its family names none.
inline const QString defaultVoucherPayment = QStringLiteral("GIFT");

// The category of electronic payments (card terminal, Satispay).
inline const QString electronicCategory = QStringLiteral("EFT");

// Whether a payment of this category may be taken while the sale holds a lottery code:
// "EFT", "BANK" and "VOUCHER" only (compared exactly).
bool allowedWithLotteryCode(const std::optional<QString>& categoryCode);
// Whether the run holds a lottery code (present and not empty).
bool hasLotteryCode();
// Drops the run's lottery code.
void clearLotteryCode();

}
