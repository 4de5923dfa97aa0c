#pragma once
// Paying through the back office: the store's payment types, the payment terminal's reply,
// Satispay's pending payments of this cash register, and the two loyalty-card requests.

#include "records/GenericResponses.h"
#include "records/INameable.h"
#include "records/Mapper.h"
#include "records/ODataListResponse.h"

// One way of paying that the store accepts ("PosPaymentTypes"). The fields keep the
// server's capitalised names. Code says how a payment is taken ("CASH", "EP1", "GC", …).
class PaymentType : public Record, public INameable
{
public:
    std::optional<qint64> PosPaymentTypeId;
    std::optional<QString> Name;
    std::optional<bool> IsMoneyMovementEnabled;
    std::optional<QString> Code;
    std::optional<QString> CategoryCode;
    std::optional<QImage> ImageIcon;
    std::optional<bool> IsEnabled;
    std::optional<qint64> PaymentIndex;
    std::optional<QString> BackColor1;
    std::optional<QString> BackColor2;
    std::optional<QString> ExternalCode;
    std::optional<bool> IsRefundEnabled;
    std::optional<QString> RoundingMode;

    void mapping(JsonMap& map) override;
    // Name, empty when unset.
    QString displayName() const override;

    // Every field copied; the icon is the same (implicitly shared) picture.
    std::shared_ptr<PaymentType> copy() const;
};

using PaymentTypesResponse = ODataListResponse<PaymentType>;

// The payment-terminal service's reply ("WSExchangeAmount").
class PTTransactionResult : public Record
{
public:
    std::optional<QString> odataMetadata;
    std::optional<bool> isTransactionOK;
    std::optional<QString> transactionMessage;
    std::optional<QString> stan;
    std::optional<QString> pan;
    std::optional<QString> ticket;
    std::optional<QString> cardType;

    void mapping(JsonMap& map) override;
};

// One Satispay payment waiting at this cash register. AmountToPay is held as the back
// office sends it.
class PendingPayment : public Record
{
public:
    QString Id;
    std::optional<QString> CustomerName;
    std::optional<double> AmountToPay;
    std::optional<QString> Status;
    std::optional<QString> Currency;

    void mapping(JsonMap& map) override;
};

// Reply of "Satispay/GetPendingPaymentsList": the result fields and the payments.
// Decode it with decodeDefaultResponse<GetPendingPaymentsResponse>().
class GetPendingPaymentsResponse : public DefaultResponse
{
public:
    QList<std::shared_ptr<PendingPayment>> PendingPayments;

    void initWithJSON(const QJsonObject& object) override;
    void mapping(JsonMap& map) override;
};

// Body of "Fidelity/GetCardInfo". Store and cash register come from the settings whenever
// one is made, from JSON too.
class GetCardInfoRequest : public Record
{
public:
    GetCardInfoRequest();
    explicit GetCardInfoRequest(const QString& barcode);

    qint64 storeId = -1;
    qint64 cashRegister = -1;
    QString barcode;
    // Never sent: the key of the setting that did not read as a whole number when the
    // request was made (its field is then -1); empty when both read. Such a request must
    // not be sent.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};

// Body of "Fidelity/GetRedemptionRules"; an unset usedPoints is left out.
class GetRedemptionRulesRequest : public Record
{
public:
    GetRedemptionRulesRequest();
    GetRedemptionRulesRequest(const QString& barcode, qint64 points,
                              std::optional<qint64> usedPoints = std::nullopt);

    qint64 storeId = -1;
    qint64 cashRegister = -1;
    QString barcode;
    qint64 points = 0;
    std::optional<qint64> usedPoints;
    // As GetCardInfoRequest::unreadableSetting.
    QString unreadableSetting;

    void mapping(JsonMap& map) override;
};
