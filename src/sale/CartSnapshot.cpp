/*
 * Turns a paid cart, a single payment or the facts of a sale's closing into JSON and back. Private
 * entry records wrap the sale's own records, and one mapping per entry names the keys for both
 * directions. Writing fills the entries, taking pictures off copies; reading decodes them and then
 * puts rows, payments, vouchers and the customer's card back where the cart holds them. A key
 * renamed here no longer matches JSON that is already stored.
 */
#include "sale/CartSnapshot.h"

#include "sale/ShoppingCart.h"
#include "sale/ShoppingCartItem.h"

#include "records/Contact.h"
#include "records/LoyaltyRecords.h"
#include "records/Mapper.h"
#include "records/ProductRecords.h"
#include "records/PromotionRecords.h"
#include "records/SaleEnums.h"
#include "records/VoucherRecords.h"

namespace {

// A copy of a product or a payment type without its picture: the journal has no use for it.
template <class R>
std::shared_ptr<R> withoutPicture(const std::shared_ptr<R>& record)
{
    // A row without a product or a payment without a type stays that way.
    if (!record)
        return nullptr;
    // The picture is dropped from a copy because the cart still holds the record itself.
    auto copy = record->copy();
    copy->ImageIcon.reset();
    return copy;
}

// A voucher with what the sale did with it, which its own mapping leaves out.
class VoucherEntry : public Record
{
public:
    // Made in advance, so that mapping has a voucher to fill when an entry is built empty for
    // reading.
    std::shared_ptr<VoucherInfo> voucher = std::make_shared<VoucherInfo>();

    void mapping(JsonMap& map) override
    {
        // The voucher's own keys and the two below share one flat JSON object, so their names must
        // not collide.
        voucher->mapping(map);
        map("VoucherAction", voucher->voucherAction, rawValueTransform<VoucherStates>);
        map("InitialAmount", voucher->initialAmount);
    }
};

std::shared_ptr<VoucherEntry> voucherEntry(const std::shared_ptr<VoucherInfo>& voucher)
{
    // No voucher gives no entry: the cart's list skips it, and a payment or a sale keeps an empty
    // field.
    if (!voucher)
        return nullptr;
    auto entry = std::make_shared<VoucherEntry>();
    // The voucher is shared with the caller, not copied; writing only reads it.
    entry->voucher = voucher;
    return entry;
}

// A payment with its name, its type and the voucher that paid, which travel to no server.
class PaymentEntry : public Record
{
public:
    // Made in advance like the voucher of VoucherEntry. The voucher stays beside the payment so
    // that its action and initial amount are kept too.
    std::shared_ptr<Payment> payment = std::make_shared<Payment>();
    std::shared_ptr<VoucherEntry> voucher;

    void mapping(JsonMap& map) override
    {
        payment->mapping(map);
        map("Name", payment->name);
        map("PaymentType", payment->paymentType);
        map("Voucher", voucher);
    }
};

// The entry of a payment, on a copy: the sale's payment keeps its picture.
std::shared_ptr<PaymentEntry> paymentEntry(const Payment& payment)
{
    auto entry = std::make_shared<PaymentEntry>();
    // The type is replaced on this copy in the next step; done on the caller's payment, that would
    // take the picture from the sale.
    entry->payment = std::make_shared<Payment>(payment);
    entry->payment->paymentType = withoutPicture(payment.paymentType);
    entry->voucher = voucherEntry(payment.voucherInfo);
    return entry;
}

// The payment an entry read, its voucher back in it.
std::shared_ptr<Payment> paymentOf(const PaymentEntry& entry)
{
    // Set in both cases, so a payment stored without a voucher comes back with none. The entry and
    // the caller then share the same payment.
    entry.payment->voucherInfo = entry.voucher ? entry.voucher->voucher : nullptr;
    return entry.payment;
}

// One cart row with the values kept for it. A field of the row that is not listed in mapping comes
// back with its default after a read, so a new field that a receipt needs has to be added there.
class RowEntry : public Record
{
public:
    std::shared_ptr<ShoppingCartItem> row = std::make_shared<ShoppingCartItem>();

    void mapping(JsonMap& map) override
    {
        ShoppingCartItem& item = *row;
        map("Product", item.barcodeInfo);
        map("CanApplyPromotions", item.canApplyPromotions);
        map("Quantity", item.Quantity);
        map("GrossUnitValue", item.GrossUnitValue);
        map("PromotionId", item.PromotionId);
        map("DiscountValue", item.DiscountValue);
        map("DiscountPercentage", item.DiscountPercentage);
        map("DistributedDiscount", item.DistributedDiscount);
        map("NetRowValue", item.NetRowValue);
        map("RowNumber", item.RowNumber);
        map("Effects", item.Effects);
        map("FiscalExpenseTypeId", item.fiscalExpenseTypeId);
        map("FiscalExpenseTypeCode", item.fiscalExpenseTypeCode);
        map("SerialNumber", item.serialNumber);
        map("RowTypeId", item.rowTypeId);
    }
};

// The whole cart as one record. Totals, effects and the loyalty card go straight through the cart;
// rows, payments, vouchers and the customer have fields of their own here, which write fills from
// the cart and read moves back into it.
class CartEntry : public Record
{
public:
    QList<std::shared_ptr<RowEntry>> rows;
    QList<std::shared_ptr<PaymentEntry>> payments;
    QList<std::shared_ptr<VoucherEntry>> vouchersInfo;
    std::shared_ptr<Contact> contact;
    // The customer's own card: the customer's mapping does not write it.
    std::shared_ptr<FidelityCard> contactCard;
    // An empty cart to read into; write puts a copy of the real one in its place.
    std::shared_ptr<ShoppingCart> cart = std::make_shared<ShoppingCart>();
    std::optional<QString> lotteryCode;
    std::optional<qint64> creditNoteNumber;

    void mapping(JsonMap& map) override
    {
        ShoppingCart& c = *cart;
        map("Rows", rows);
        map("Payments", payments);
        map("GrossValue", c.grossValue);
        map("DiscountValue", c.discountValue);
        map("NetValue", c.netValue);
        map("Quantity", c.quantity);
        map("Change", c.change);
        map("TotalPayed", c.totalPayed);
        map("AllowSendToHealthInsurance", c.allowSendToHealthInsurance);
        map("Effects", c.effects);
        map("UsedPoints", c.usedPoints);
        map("Vouchers", c.vouchers);
        map("VouchersInfo", vouchersInfo);
        map("EffectVouchers", c.effectVouchers);
        map("FidelityCard", c.fidelityCard);
        map("Contact", contact);
        map("ContactFidelityCard", contactCard);
        map("ReceiptType", c.receiptType);
        map("LotteryCode", lotteryCode);
        map("CreditNoteNumber", creditNoteNumber);
    }
};

// The facts of a closing. The voucher to activate stands apart as an entry, since a plain voucher
// would lose its action and initial amount; mapping therefore leaves out the field of the same
// name in facts.
class SaleEntry : public Record
{
public:
    cartsnapshot::SaleFacts facts;
    std::shared_ptr<VoucherEntry> voucherToActivate;

    void mapping(JsonMap& map) override
    {
        map("TicketType", facts.ticketType, rawValueTransform<TicketType>);
        map("FiscalCode", facts.fiscalCode);
        map("CashierUserId", facts.cashierUserId);
        map("DocumentedByInvoice", facts.documentedByInvoice);
        map("VoucherToCreate", facts.voucherToCreate);
        map("VoucherToActivate", voucherToActivate);
        map("VoucherCreated", facts.voucherCreated);
        map("VoucherCreationSent", facts.voucherCreationSent);
        map("TransactionNumber", facts.transactionNumber);
        map("CreditNoteNumber", facts.creditNoteNumber);
        map("FiscalPrinted", facts.fiscalPrinted);
        map("VoucherDocumentPrinted", facts.voucherDocumentPrinted);
    }
};

}

namespace cartsnapshot {

QJsonObject writeSale(const SaleFacts& facts)
{
    SaleEntry entry;
    entry.facts = facts;
    // facts holds this voucher too, but only the entry beside it is written.
    entry.voucherToActivate = voucherEntry(facts.voucherToActivate);
    return toJSONObject(entry);
}

// The reverse of writeSale: an empty object or one that does not decode gives none.
std::optional<SaleFacts> readSale(const QJsonObject& object)
{
    if (object.isEmpty())
        return std::nullopt;
    const auto entry = decodeRecord<SaleEntry>(object);
    if (!entry)
        return std::nullopt;
    SaleFacts facts = entry->facts;
    // mapping never fills this field of facts, so it is taken from the entry here.
    facts.voucherToActivate = entry->voucherToActivate ? entry->voucherToActivate->voucher : nullptr;
    return facts;
}

QJsonObject write(const ShoppingCart& cart, const std::optional<QString>& lotteryCode,
                  std::optional<qint64> creditNoteNumber)
{
    CartEntry entry;
    // The entry writes the totals and the cart's own records from a copy; rows, payments and
    // vouchers go through entries of their own, which leave the sale's records untouched.
    entry.cart = std::make_shared<ShoppingCart>(cart);
    // Empty places in the cart's lists are skipped, here and for payments and vouchers, so the
    // JSON can hold fewer than the lists do.
    for (const auto& row : cart.cartItems) {
        if (!row)
            continue;
        // The row's values are copied into the entry first, so that swapping the product below
        // leaves the cart's row as it is.
        auto item = std::make_shared<RowEntry>();
        *item->row = *row;
        item->row->barcodeInfo = withoutPicture(row->barcodeInfo);
        entry.rows.append(item);
    }
    for (const auto& payment : cart.payments) {
        if (payment)
            entry.payments.append(paymentEntry(*payment));
    }
    for (const auto& voucher : cart.vouchersInfo) {
        if (auto item = voucherEntry(voucher))
            entry.vouchersInfo.append(item);
    }
    entry.contact = cart.contact;
    // Taken out of the customer and written under a key of its own; read puts it back.
    entry.contactCard = cart.contact ? cart.contact->FidelityCard : nullptr;
    entry.lotteryCode = lotteryCode;
    entry.creditNoteNumber = creditNoteNumber;
    return toJSONObject(entry);
}

// Rebuilds the cart in the order it was taken apart: the totals are in place once decoding ends,
// then the lists and the customer are added.
std::optional<Snapshot> read(const QJsonObject& object)
{
    if (object.isEmpty())
        return std::nullopt;
    const auto entry = decodeRecord<CartEntry>(object);
    if (!entry)
        return std::nullopt;
    // The entry's own cart is filled and handed out in the snapshot, so nothing is copied.
    ShoppingCart& cart = *entry->cart;
    for (const auto& item : entry->rows)
        cart.cartItems.append(item->row);
    for (const auto& item : entry->payments)
        cart.payments.append(paymentOf(*item));
    for (const auto& item : entry->vouchersInfo)
        cart.vouchersInfo.append(item->voucher);
    cart.contact = entry->contact;
    // Set even when no card was stored, which leaves the customer without one.
    if (cart.contact)
        cart.contact->FidelityCard = entry->contactCard;
    // This flag is not among the stored keys, so it is set by hand; the totals are the ones the
    // cart had when it was written.
    cart.isRecalculated = true;
    return Snapshot{.cart = entry->cart, .lotteryCode = entry->lotteryCode, .creditNoteNumber = entry->creditNoteNumber};
}

// The same form as one element of the cart's "Payments", as both go through paymentEntry.
QJsonObject writePayment(const Payment& payment)
{
    return toJSONObject(*paymentEntry(payment));
}

std::shared_ptr<Payment> readPayment(const QJsonObject& object)
{
    if (object.isEmpty())
        return nullptr;
    const auto entry = decodeRecord<PaymentEntry>(object);
    return entry ? paymentOf(*entry) : nullptr;
}

}
