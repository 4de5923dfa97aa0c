#pragma once
#include "records/SaleEnums.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class CreateVoucherRequest;
class Payment;
class ShoppingCart;
class VoucherInfo;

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
// None for an empty object (an entry written before carts were kept) or one that does not
// read. A cart without rows (a voucher sold alone) reads.
std::optional<Snapshot> read(const QJsonObject& object);

// What the closing of a paid sale took from the cart screen and the shared state when it was
// paid, and the numbers it was given on the way: with the cart, enough to take the closing
// on from where it stopped, after a restart too.
struct SaleFacts
{
    TicketType ticketType = TicketType::Receipt;
    // The sale's fiscal code (the shared state's, at payment).
    std::optional<QString> fiscalCode;
    std::optional<QUuid> cashierUserId;
    // The store documented the sale by invoice: it is saved without a fiscal receipt.
    bool documentedByInvoice = false;
    // The voucher sale's voucher to create (multi-use) or to activate (financial).
    std::shared_ptr<CreateVoucherRequest> voucherToCreate;
    std::shared_ptr<VoucherInfo> voucherToActivate;
    std::optional<bool> voucherCreated;
    // The creation went out (noted before it goes) and no answer said whether it was made: it
    // is sent again only once the staff confirm.
    bool voucherCreationSent = false;
    // Once obtained.
    std::optional<qint64> transactionNumber;
    std::optional<qint64> creditNoteNumber;
    // The multi-use voucher sale's fiscal receipt came out; its voucher document may not have.
    bool fiscalPrinted = false;
    // The multi-use voucher sale's voucher document came out too.
    bool voucherDocumentPrinted = false;
};

// One payment with its type, name and voucher, as the journal keeps it; none when it does not
// read.
QJsonObject writePayment(const Payment& payment);
std::shared_ptr<Payment> readPayment(const QJsonObject& object);

QJsonObject writeSale(const SaleFacts& facts);
// None when the object does not read.
std::optional<SaleFacts> readSale(const QJsonObject& object);

}
