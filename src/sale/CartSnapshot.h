#pragma once
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

class ShoppingCart;

// A paid cart as JSON, kept with a sale that waits to be saved so that its receipt can still
// be printed after a restart. It keeps what the printer drivers read of a cart: the rows with
// their products, the payments with their types and vouchers, the totals, the customer and
// the loyalty card, the cart's promotions and vouchers; and the two values of the sale that
// the drivers take from the shared state, the lottery code and the credit-note number.
// Product and payment-type pictures are left out.
namespace cartsnapshot {

struct Snapshot
{
    std::shared_ptr<ShoppingCart> cart;
    std::optional<QString> lotteryCode;
    std::optional<qint64> creditNoteNumber;
};

QJsonObject write(const ShoppingCart& cart, const std::optional<QString>& lotteryCode,
                  std::optional<qint64> creditNoteNumber);
// None for an empty object (an entry written before carts were kept) or one without rows.
std::optional<Snapshot> read(const QJsonObject& object);

}
