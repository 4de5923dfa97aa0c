#pragma once
// The promotions engine's request and reply: the cart with its rows, effects, payments and
// vouchers ("ShoppingCartV2" and "Transaction/SaveShoppingCart"), the replies, and the
// in-memory input and output of a manual price change.
//
// Most amounts on this wire are plain JSON numbers; only the rest value, a row's quantity
// and a cart voucher's amount travel as amount text.

#include "records/CatalogueLookupRecords.h"
#include "records/Mapper.h"
#include "records/PaymentServiceRecords.h"
#include "records/VoucherRecords.h"

// One promotion effect: a discount applied to a row or to the whole cart.
class Effect : public Record
{
public:
    // The discount cause of the discount paid with loyalty points.
    static constexpr qint64 loyaltyPointsDiscountCauseId = -2;

    qint64 rowNumber = 1;
    std::optional<qint64> promotionId;
    std::optional<QString> promotionName;
    double rowDiscountValue = 0;
    double rowDiscountPercent = 0;
    std::optional<QString> effectCategory;
    std::optional<QString> promotionCode;
    std::optional<QString> triggerVoucherCode;
    qint64 discountCauseId = 0;
    // Device only: made by a manual price change; never travels.
    bool isManualDiscount = false;
    qint64 effectVoucherGeneratorId = 0;

    void mapping(JsonMap& map) override;
};

// One row of the cart.
class PromoCartItem : public Record
{
public:
    std::optional<qint64> rowNumber = 1;
    std::optional<QString> productCode;
    std::optional<QString> productName;
    std::optional<QString> barcode;
    std::optional<qint64> styleId;
    // The product's sale price, written as a JSON number.
    std::optional<double> originalUnitValueVatIncluded;
    double quantity = 1.0;
    std::optional<bool> canApplyPromotions = true;
    std::optional<qint64> vatId;
    std::optional<double> newVatRate;
    std::optional<double> originalVatRate;
    std::optional<qint64> fiscalExpenseTypeId;
    std::optional<QString> serialNumber;
    QString rowType;
    QString itemTemplateCode;
    std::optional<QString> productFamilyName;
    std::optional<QString> productFamilyCode;
    std::optional<QString> productSubfamilyName;
    std::optional<QString> productSubfamilyCode;
    std::optional<double> grossUnitValueVatIncluded;
    std::optional<double> rowDiscountValue;
    double distributedDiscount = 0;
    std::optional<double> netRowValueVatIncluded;
    std::optional<QList<std::shared_ptr<Effect>>> effects;

    void mapping(JsonMap& map) override;
};

// One payment of a sale, a work-order sale or an advance payment. On the wire the type is
// only paymentTypeId; the application keeps the whole type and its name.
class Payment : public Record
{
public:
    std::optional<qint64> paymentTypeId;
    std::optional<QString> name;
    std::optional<double> amount;
    std::optional<QString> STAN;
    std::optional<QString> PAN;
    std::optional<QString> Ticket;
    std::optional<QString> VoucherCode;
    std::optional<qint64> VoucherGeneratorId;
    std::optional<QString> VoucherCategoryCode;
    std::optional<QString> VoucherType;
    std::optional<QString> loanNo;
    // Device only: the payment type (an empty placeholder until known) and the voucher
    // that pays.
    std::shared_ptr<PaymentType> paymentType = std::make_shared<PaymentType>();
    std::shared_ptr<VoucherInfo> voucherInfo;

    void mapping(JsonMap& map) override;

    // A payment of the type (held itself, not copied) for the amount, with the type's id
    // and name.
    static std::shared_ptr<Payment> initWithPaymentType(const std::shared_ptr<PaymentType>& type,
                                                        double amount);
};

// A voucher or gift card that the sale uses ("R") or sells ("A").
class CartVouchers : public Record
{
public:
    QString voucherCode;
    std::optional<VoucherCategory> categoryCode;
    std::optional<VoucherStatus> voucherStatus;
    std::optional<double> amount;
    QString voucherAction = QStringLiteral("R");

    void mapping(JsonMap& map) override;
};

// A voucher that a promotion issues with the sale. Its value is single precision.
class EffectVoucher : public Record
{
public:
    QString code;
    qint64 voucherGeneratorId = 0;
    float value = 0;
    QString effectVoucherGeneratorCode;
    bool isRowDiscountEffect = false;
    QStringList printableTicketLines;
    std::optional<QUuid> contactId;
    std::optional<qint64> promotionId;

    void mapping(JsonMap& map) override;
};

// The loyalty points block of a sale.
class PaybackCard : public Record
{
public:
    std::optional<QUuid> fidelityCardId;
    std::optional<QString> cardNumber;
    std::optional<QString> action;
    std::optional<qint64> totalPointsAmount;
    std::optional<qint64> availablePointsAmount;
    std::optional<qint64> blockedPointsAmount;

    void mapping(JsonMap& map) override;
};

// The cart exchanged with the engine, and the body of the transaction save.
class PromoShoppingCart : public Record
{
public:
    QList<std::shared_ptr<PromoCartItem>> items;
    QList<std::shared_ptr<CartVouchers>> vouchers;
    std::optional<qint64> transactionNumber;
    std::optional<qint64> storeId;
    std::optional<qint64> cashRegister;
    QList<std::shared_ptr<Payment>> payments;
    std::optional<QUuid> contactId;
    std::optional<QUuid> orderId;
    std::optional<QUuid> fidelityCardId;
    std::optional<QString> clientCode;
    std::optional<QString> clientFiscalCode;
    std::shared_ptr<PaybackCard> paybackCard;
    // Local time as "yyyyMMddHHmmss", sent only outside Italy.
    std::optional<QString> transactionTime;
    std::optional<bool> allowSendToHealthInsurance;
    std::optional<qint64> transactionSign;
    std::optional<QUuid> cashierUserId;
    std::optional<qint64> receiptFiscalNumber;
    std::optional<qint64> zReportNumber;
    std::optional<QString> fiscalPrinterSN;
    double restValue = 0;
    std::optional<qint64> usedPoints;
    std::optional<QList<std::shared_ptr<Effect>>> effects;
    std::optional<QString> receiptLines;
    // "E" economic, "F" financial, empty in a new cart.
    QString receiptType;
    bool hasLotteryCode = false;
    QList<std::shared_ptr<EffectVoucher>> effectVouchers;
    // Never sent: the key of the device setting that did not read when the store or the
    // cash register was filled from the settings (the field is then unset). Such a cart is
    // not sent.
    QString unreadableSetting;
    std::optional<QString> issuedVoucherCode;

    void mapping(JsonMap& map) override;

    // Turns the transaction into a financial one without fiscal data: no rows, receipt type
    // "F", receipt fiscal number 0, no Z report number or printer serial number.
    void resetFiscalData();
};

// Reply of "ShoppingCartV2". A new one (no reply) has an empty cart and no result code.
class PromoEngineResponse : public Record
{
public:
    std::shared_ptr<PromoShoppingCart> shoppingCart = std::make_shared<PromoShoppingCart>();
    std::optional<qint64> resultCode;
    std::optional<QString> resultMessage;
    std::optional<QString> resultErrorDetails;

    void mapping(JsonMap& map) override;
};

// Reply of the transaction saves. A new one (no reply) has result code -1 and a random id.
class TransactionResponse : public Record
{
public:
    TransactionResponse();

    QUuid transactionId;
    qint64 transactionNumber = 1;
    qint64 resultCode = -1;
    QString resultMessage;
    QString resultErrorDetails;
    QList<std::shared_ptr<EffectVoucher>> effectVouchers;
    // Never sent: the key of the device setting that did not read when the store or the
    // cash register was filled from the settings (the field is then unset). Such a cart is
    // not sent.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

// Reply of the engine's e-mail services.
class DefaultPromoEngineResponse : public Record
{
public:
    std::optional<qint64> resultCode;
    std::optional<QString> errorMessage;

    void mapping(JsonMap& map) override;
};

// Input of the price-change dialog for one row (never travels).
class PriceChangeItem
{
public:
    qint64 rowNumber = 1;
    QString name;
    QString code;
    double originalPrice = 0;
    double grossUnitValue = 0;
    double netRowValue = 0;
    double discountValue = 0;
    double discountPercentage = 0;
    double quantity = 0;
    QString effectCategory;
    std::shared_ptr<DiscountCauses> discountCause = std::make_shared<DiscountCauses>();
};

// Output of the price-change dialog for one row (never travels).
class PriceChangeResult
{
public:
    qint64 rowNumber = 1;
    double netRowValueVatIncluded = 0;
    double grossUnitValueVatIncluded = 0;
    double discountValue = 0;
    double discountPercentage = 0;
    bool canApplyPromotions = true;
    QString effectCategory;
    std::shared_ptr<DiscountCauses> discountCause = std::make_shared<DiscountCauses>();

    // The item's values; the discount cause is the item's own object, not a copy.
    static std::shared_ptr<PriceChangeResult> initFromItem(const PriceChangeItem& item);
};
